// The Oracle Call Interface as the library sees it: scalar and handle types, status codes and
// the signature of every entry point the client loader binds. Plain C declarations with no
// state, so that the stand-in client library can define its exports against the same lists.
#pragma once

#include <cstddef>
#include <cstdint>

using ub1 = uint8_t;
using sb1 = int8_t;
using ub2 = uint16_t;
using sb2 = int16_t;
using ub4 = uint32_t;
using sb4 = int32_t;
using uword = unsigned int;
using sword = int;
using eword = int;
// The client's truth value (an int; named apart from the platform's own "boolean").
using OCIBool = int;
using OraText = unsigned char;
using dvoid = void;
using OCIDuration = ub2;

// Opaque handle and descriptor types.
struct OCIEnv;
// Handle types stay incomplete, so code can hold and pass their pointers but cannot copy, size or
// delete what they point to. Storage comes from OCIHandleAlloc and goes back through
// OCIHandleFree. This one is the errhp of most calls: the status says only that something failed,
// and OCIErrorGet reads the code and text from here.
struct OCIError;
// Ties a server, a session and a transaction together. Those parts are attached with OCIAttrSet,
// so a call that takes svchp depends on attributes set earlier.
struct OCISvcCtx;
// Holds no connection of its own: OCIStmtPrepare needs only the statement and an error handle, and
// the service context first comes in at OCIStmtExecute.
struct OCIStmt;
// Not allocated by the caller: the bind calls take the address of a pointer and fill it in. The
// handle belongs to its statement and goes when the statement is freed, so a kept pointer must not
// outlive it.
struct OCIBind;
// Filled in by OCIDefineByPos and owned by the statement, in the same way as a bind handle.
struct OCIDefine;
struct OCIDescribe;
struct OCIServer;
struct OCISession;
struct OCITrans;
// Comes from OCIParamGet through an untyped dvoid**, so the caller casts, and it is then read with
// OCIAttrGet under OCI_DTYPE_PARAM.
struct OCIParam;
struct OCIResult;
// OCIStmtExecute takes one in and one out. Both may be null when no particular snapshot is wanted.
struct OCISnapshot;
// Refers to a LOB and does not hold its data. Copying the pointer gives two names for one locator;
// OCILobAssign is what makes a second locator for the same LOB.
struct OCILobLocator;
// The direct path types work in a chain: rows are entered in a column array,
// OCIDirPathColArrayToStream converts them, and OCIDirPathLoadStream sends the stream under this
// context, which OCIDirPathPrepare must have made ready first.
struct OCIDirPathCtx;
struct OCIDirPathColArray;
struct OCIDirPathStream;

// Status codes.
constexpr sword OCI_SUCCESS = 0;
// The call succeeded and left a warning on the error handle. A plain test against OCI_SUCCESS
// would take this for a failure.
constexpr sword OCI_SUCCESS_WITH_INFO = 1;
// Ends a fetch, but not always with empty buffers: when 10 rows are asked for and 3 are left, the
// fetch returns this status and those 3 rows are valid.
constexpr sword OCI_NO_DATA = 100;
// The reason is on the error handle and has to be read with OCIErrorGet before later calls replace
// it.
constexpr sword OCI_ERROR = -1;
// A handle passed in was null or of the wrong kind, so there may be no error handle to question
// and the status is all there is to report.
constexpr sword OCI_INVALID_HANDLE = -2;
// Piecewise transfer wants its next piece: ask OCIStmtGetPieceInfo which value is meant, hand over
// a buffer with OCIStmtSetPieceInfo, then repeat the execute or fetch.
constexpr sword OCI_NEED_DATA = 99;
// Negative, yet no failure: in non-blocking mode the call is still under way and has to be
// repeated with the same arguments until another status comes back.
constexpr sword OCI_STILL_EXECUTING = -3123;
// Travels the other way, as the result of a callback that wants the library to go on. It is not
// zero, so a callback that returns OCI_SUCCESS from habit says something else.
constexpr sword OCI_CONTINUE = -24200;

// Handle types.
constexpr ub4 OCI_HTYPE_ENV = 1;
// The number has to agree with the pointer passed beside it. OCIHandleAlloc, OCIHandleFree and the
// attribute calls take untyped pointers, so the compiler cannot notice a mismatch.
constexpr ub4 OCI_HTYPE_ERROR = 2;
constexpr ub4 OCI_HTYPE_SVCCTX = 3;
constexpr ub4 OCI_HTYPE_STMT = 4;
// OCIStmtGetPieceInfo also reports this number or OCI_HTYPE_DEFINE through typep, which tells what
// kind of handle its untyped hndlpp result is.
constexpr ub4 OCI_HTYPE_BIND = 5;
constexpr ub4 OCI_HTYPE_DEFINE = 6;
constexpr ub4 OCI_HTYPE_DESCRIBE = 7;
constexpr ub4 OCI_HTYPE_SERVER = 8;
constexpr ub4 OCI_HTYPE_SESSION = 9;
constexpr ub4 OCI_HTYPE_TRANS = 10;
// Handle numbers end here at 17 and descriptor numbers begin at 50, so the ranges do not overlap
// and one ub4 parameter can name either kind.
constexpr ub4 OCI_HTYPE_LAST = 17;

// Descriptor types.
constexpr ub4 OCI_DTYPE_FIRST = 50;
// Shares 50 with OCI_DTYPE_FIRST because it opens the range. Descriptors go through
// OCIDescriptorAlloc and OCIDescriptorFree, not through the handle calls.
constexpr ub4 OCI_DTYPE_LOB = 50;
constexpr ub4 OCI_DTYPE_PARAM = 53;
constexpr ub4 OCI_DTYPE_ROWID = 54;
// External files use the same C type as other LOBs, OCILobLocator, but a descriptor type of their
// own. A locator must be freed with the number it was allocated with.
constexpr ub4 OCI_DTYPE_FILE = 56;
constexpr ub4 OCI_DTYPE_LAST = 64;

// Modes and flags.
constexpr ub4 OCI_DEFAULT = 0;
// Environment modes are single bits and can be joined: OCI_THREADED with OCI_OBJECT gives 3. A
// value has meaning only for the parameter it is passed to, as the same numbers return below for
// other calls.
constexpr ub4 OCI_THREADED = 1;
constexpr ub4 OCI_OBJECT = 2;
constexpr ub4 OCI_EVENTS = 4;
constexpr ub4 OCI_SHARED = 16;
// Goes in the credt parameter of OCISessionBegin, while OCI_SYSDBA and OCI_SYSOPER go in mode.
// Both parameters are ub4, so swapped arguments compile without complaint.
constexpr ub4 OCI_CRED_RDBMS = 1;
// The user is identified outside the database, so no user name or password has to be set on the
// session handle.
constexpr ub4 OCI_CRED_EXT = 2;
// Equal to OCI_CRED_EXT and OCI_OBJECT, all being 2; only the parameter's position tells them
// apart.
constexpr ub4 OCI_SYSDBA = 2;
constexpr ub4 OCI_SYSOPER = 4;
constexpr ub4 OCI_AUTH = 8; // OCIPasswordChange: change the password and log the session in
// The flags of OCITransStart lie in separate bits, so a way of starting can be joined with an
// access mode: new and read-only is 0x1 + 0x100 = 0x101.
constexpr ub4 OCI_TRANS_NEW = 0x1;
constexpr ub4 OCI_TRANS_JOIN = 0x2;
// Takes up again a branch that OCITransDetach left, where OCI_TRANS_NEW would begin one.
constexpr ub4 OCI_TRANS_RESUME = 0x4;
// Of the three modes from here to OCI_TRANS_SERIALIZABLE one is chosen, although their bits would
// allow a sum.
constexpr ub4 OCI_TRANS_READONLY = 0x100;
constexpr ub4 OCI_TRANS_READWRITE = 0x200;
constexpr ub4 OCI_TRANS_SERIALIZABLE = 0x400;
// Loose or tight coupling decides whether branches of one global transaction share locks; it
// matters only for transactions that have an XID.
constexpr ub4 OCI_TRANS_LOOSE = 0x10000;
constexpr ub4 OCI_TRANS_TIGHT = 0x20000;
// Meant for OCITransCommit after OCITransPrepare, not for OCITransStart. Without it the commit is
// an ordinary one-phase commit.
constexpr ub4 OCI_TRANS_TWOPHASE = 0x1000000;

// Handle attributes.
constexpr ub4 OCI_ATTR_NONBLOCKING_MODE = 3;
// Attribute numbers are read together with the handle type: 6 is the server on a service context
// but the scale on a parameter descriptor. When setting a handle-valued attribute, pass the handle
// itself; when getting one, pass the address of a pointer.
constexpr ub4 OCI_ATTR_SERVER = 6;
// Calls on the service context run as the user of this session, so it has to be attached before
// statements are executed.
constexpr ub4 OCI_ATTR_SESSION = 7;
constexpr ub4 OCI_ATTR_TRANS = 8;
// Tells how many rows were processed or fetched so far, which is how a last, partly filled fetch
// is measured.
constexpr ub4 OCI_ATTR_ROW_COUNT = 9;
// Set on the session handle before OCISessionBegin. The size argument carries the length, so the
// text need not end in NUL.
constexpr ub4 OCI_ATTR_USERNAME = 22;
constexpr ub4 OCI_ATTR_PASSWORD = 23;
constexpr ub4 OCI_ATTR_EXTERNAL_NAME = 25;
constexpr ub4 OCI_ATTR_STMT_TYPE = 24;
// Takes a pointer to an XID structure and its size of 140 bytes, set on the transaction handle
// before a global transaction starts.
constexpr ub4 OCI_ATTR_XID = 27;
constexpr ub4 OCI_ATTR_TRANS_NAME = 29;
// Read from the statement handle after a failed execute; it gives the place in the SQL text where
// parsing stopped.
constexpr ub4 OCI_ATTR_PARSE_ERROR_OFFSET = 129;
// Known once a query has been executed or described. Positions for OCIParamGet count from 1, so a
// count of 3 means positions 1, 2 and 3.
constexpr ub4 OCI_ATTR_PARAM_COUNT = 18;

// Attributes of a select-list parameter descriptor.
constexpr ub4 OCI_ATTR_DATA_SIZE = 1;
// Reported in the SQLT_ numbering below: a DATE column gives 12 and a CLOB column 112.
constexpr ub4 OCI_ATTR_DATA_TYPE = 2;
constexpr ub4 OCI_ATTR_DISP_SIZE = 3;
// The result is a pointer into the library's own memory, with the length in sizep. The text need
// not end in NUL and must be copied before the descriptor is freed.
constexpr ub4 OCI_ATTR_NAME = 4;
constexpr ub4 OCI_ATTR_PRECISION = 5;
// Can be negative, so it must be read as signed: NUMBER(5,-2) rounds to hundreds and stores 12345
// as 12300.
constexpr ub4 OCI_ATTR_SCALE = 6;
// Tells whether the column admits nulls, not whether a fetched value is null; that comes from the
// indicator buffer given to the define.
constexpr ub4 OCI_ATTR_IS_NULL = 7;

// External data types of binds and defines.
constexpr ub2 SQLT_CHR = 1;
// The width is taken from value_sz, so one code serves integers of several sizes; a size that does
// not match the variable reads or writes the wrong bytes.
constexpr ub2 SQLT_INT = 3;
constexpr ub2 SQLT_FLT = 4;
constexpr ub2 SQLT_LNG = 8;
// Seven bytes: century and year each plus 100, month, day, then hour, minute and second each plus
// 1. 1999-12-31 23:59:58 is 119, 199, 12, 31, 24, 60, 59.
constexpr ub2 SQLT_DAT = 12;
constexpr ub2 SQLT_BIN = 23;
constexpr ub2 SQLT_LBI = 24;
// Fixed-length character data, compared with blank padding, unlike SQLT_CHR, where trailing blanks
// count.
constexpr ub2 SQLT_AFC = 96;
// For the LOB types valuep is the address of an OCILobLocator pointer, not of a data buffer. The
// content is then moved with OCILobRead and OCILobWrite.
constexpr ub2 SQLT_CLOB = 112;
constexpr ub2 SQLT_BLOB = 113;
constexpr ub2 SQLT_BFILE = 114;
constexpr ub2 SQLT_CFILE = 115;
// A cursor result: valuep is the address of a statement handle pointer, and that statement is then
// defined and fetched like any other.
constexpr ub2 SQLT_RSET = 116;

// Statements: syntax, execute and fetch modes, bind and define modes, pieces.
constexpr ub4 OCI_NTV_SYNTAX = 1;
// These are bits of OCIStmtExecute's mode and can be joined; with OCI_COMMIT_ON_SUCCESS this gives
// 0x22.
constexpr ub4 OCI_EXACT_FETCH = 0x2;
// Fills in the select list without running the query, so the columns can be inspected but there
// are no rows to fetch.
constexpr ub4 OCI_DESCRIBE_ONLY = 0x10;
// Commits as part of the execute and only if it succeeds, which saves a separate OCITransCommit.
// It also commits earlier work of the same transaction.
constexpr ub4 OCI_COMMIT_ON_SUCCESS = 0x20;
// A ub2, unlike its neighbours, because the orientation parameter of OCIStmtFetch is one.
constexpr ub2 OCI_FETCH_NEXT = 2;
// The bind-side counterpart of OCI_DYNAMIC_FETCH: data is supplied during execution, by callback
// or in pieces, and not from a buffer fixed at bind time.
constexpr ub4 OCI_DATA_AT_EXEC = 2;
constexpr ub4 OCI_DYNAMIC_FETCH = 2;
// A value that fits one buffer uses this alone. One cut in four goes as first, next, next, last:
// 1, 2, 2, 3.
constexpr ub1 OCI_ONE_PIECE = 0;
constexpr ub1 OCI_FIRST_PIECE = 1;
constexpr ub1 OCI_NEXT_PIECE = 2;
constexpr ub1 OCI_LAST_PIECE = 3;
// Reported through in_outp of OCIStmtGetPieceInfo: with this value the caller supplies the piece,
// with OCI_PARAM_OUT it provides room to receive one.
constexpr ub1 OCI_PARAM_IN = 1;
constexpr ub1 OCI_PARAM_OUT = 2;

// The X/Open XA transaction branch identifier (140 bytes).
constexpr int XIDDATASIZE = 128;
// The two maximum lengths add up to XIDDATASIZE, 64 + 64 = 128, so both parts fit even when each
// is full.
constexpr int MAXGTRIDSIZE = 64;
constexpr int MAXBQUALSIZE = 64;
// Crosses the library boundary as raw bytes, so the order and width of the fields must not change.
struct XID
{
    // The value -1 marks a null XID, in which case the other fields carry no meaning.
    sb4 formatID;
    sb4 gtrid_length;
    sb4 bqual_length;
    // The two identifiers follow each other without a gap or a NUL: with lengths 10 and 4 the
    // global part is bytes 0 to 9 and the branch part bytes 10 to 13.
    char data[XIDDATASIZE];
};
// Three sb4 fields and the data make 12 + 128 = 140. A field type of 8 bytes, such as long on some
// platforms, would break the layout and stops the build here.
static_assert(sizeof(XID) == 140, "XA layout");

// Callbacks.
using OCIMallocFunc = dvoid* (*)(dvoid* ctxp, size_t size);
using OCIReallocFunc = dvoid* (*)(dvoid* ctxp, dvoid* memptr, size_t newsize);
using OCIFreeFunc = void (*)(dvoid* ctxp, dvoid* memptr);
using OCICallbackInBind = sb4 (*)(dvoid* ictxp, OCIBind* bindp, ub4 iter, ub4 index,
                                  dvoid** bufpp, ub4* alenp, ub1* piecep, dvoid** indp);
using OCICallbackOutBind = sb4 (*)(dvoid* octxp, OCIBind* bindp, ub4 iter, ub4 index,
                                   dvoid** bufpp, ub4** alenp, ub1* piecep, dvoid** indp,
                                   ub2** rcodep);
using OCICallbackLobRead = sb4 (*)(dvoid* ctxp, const dvoid* bufp, ub4 len, ub1 piece);
using OCICallbackLobWrite = sb4 (*)(dvoid* ctxp, dvoid* bufp, ub4* lenp, ub1* piece);

// Entry points in groups, each as X(name, parameter list); every one returns sword and uses
// the C calling convention. The groups follow the client versions that offer them.

// Environment set-up of clients before 8.1.
#define OCI_ENTRIES_INIT80(X)                                                                   \
    X(OCIInitialize, (ub4 mode, dvoid* ctxp, OCIMallocFunc malocfp, OCIReallocFunc ralocfp,     \
                      OCIFreeFunc mfreefp))                                                     \
    X(OCIEnvInit, (OCIEnv** envp, ub4 mode, size_t xtramem_sz, dvoid** usrmempp))

// Environment set-up from 8.1 on.
#define OCI_ENTRIES_INIT81(X)                                                                   \
    X(OCIEnvCreate, (OCIEnv** envhpp, ub4 mode, dvoid* ctxp, OCIMallocFunc malocfp,             \
                     OCIReallocFunc ralocfp, OCIFreeFunc mfreefp, size_t xtramem_sz,            \
                     dvoid** usrmempp))

// Handles, attributes, errors and the server connection: every client.
#define OCI_ENTRIES_HANDLES(X)                                                                  \
    X(OCIHandleAlloc, (const dvoid* parenth, dvoid** hndlpp, ub4 type, size_t xtramem_sz,       \
                       dvoid** usrmempp))                                                       \
    X(OCIHandleFree, (dvoid* hndlp, ub4 type))                                                  \
    X(OCIAttrSet, (dvoid* trgthndlp, ub4 trghndltyp, dvoid* attributep, ub4 size,               \
                   ub4 attrtype, OCIError* errhp))                                              \
    X(OCIAttrGet, (const dvoid* trgthndlp, ub4 trghndltyp, dvoid* attributep, ub4* sizep,       \
                   ub4 attrtype, OCIError* errhp))                                              \
    X(OCIDescriptorAlloc, (const dvoid* parenth, dvoid** descpp, ub4 type, size_t xtramem_sz,   \
                           dvoid** usrmempp))                                                   \
    X(OCIDescriptorFree, (dvoid* descp, ub4 type))                                              \
    X(OCIErrorGet, (dvoid* hndlp, ub4 recordno, OraText* sqlstate, sb4* errcodep,               \
                    OraText* bufp, ub4 bufsiz, ub4 type))                                       \
    X(OCIServerAttach, (OCIServer* srvhp, OCIError* errhp, const OraText* dblink,               \
                        sb4 dblink_len, ub4 mode))                                              \
    X(OCIServerDetach, (OCIServer* srvhp, OCIError* errhp, ub4 mode))                           \
    X(OCIServerVersion, (dvoid* hndlp, OCIError* errhp, OraText* bufp, ub4 bufsz,               \
                         ub1 hndltype))                                                         \
    X(OCIBreak, (dvoid* hndlp, OCIError* errhp))

// Cancelling a broken call: from 8.1 on.
#define OCI_ENTRIES_RESET(X) X(OCIReset, (dvoid* hndlp, OCIError* errhp))

// Sessions, transactions, statements, binds, defines and LOBs: every client.
#define OCI_ENTRIES_CORE(X)                                                                     \
    X(OCISessionBegin, (OCISvcCtx* svchp, OCIError* errhp, OCISession* usrhp, ub4 credt,        \
                        ub4 mode))                                                              \
    X(OCISessionEnd, (OCISvcCtx* svchp, OCIError* errhp, OCISession* usrhp, ub4 mode))          \
    X(OCIPasswordChange, (OCISvcCtx* svchp, OCIError* errhp, const OraText* user_name,          \
                          ub4 usernm_len, const OraText* opasswd, ub4 opasswd_len,              \
                          const OraText* npasswd, ub4 npasswd_len, ub4 mode))                   \
    X(OCITransStart, (OCISvcCtx* svchp, OCIError* errhp, uword timeout, ub4 flags))             \
    X(OCITransCommit, (OCISvcCtx* svchp, OCIError* errhp, ub4 flags))                           \
    X(OCITransRollback, (OCISvcCtx* svchp, OCIError* errhp, ub4 flags))                         \
    X(OCITransDetach, (OCISvcCtx* svchp, OCIError* errhp, ub4 flags))                           \
    X(OCITransPrepare, (OCISvcCtx* svchp, OCIError* errhp, ub4 flags))                          \
    X(OCITransForget, (OCISvcCtx* svchp, OCIError* errhp, ub4 flags))                           \
    X(OCIStmtPrepare, (OCIStmt* stmtp, OCIError* errhp, const OraText* stmt, ub4 stmt_len,      \
                       ub4 language, ub4 mode))                                                 \
    X(OCIStmtExecute, (OCISvcCtx* svchp, OCIStmt* stmtp, OCIError* errhp, ub4 iters,            \
                       ub4 rowoff, const OCISnapshot* snap_in, OCISnapshot* snap_out,           \
                       ub4 mode))                                                               \
    X(OCIStmtFetch, (OCIStmt* stmtp, OCIError* errhp, ub4 nrows, ub2 orientation, ub4 mode))    \
    X(OCIStmtGetPieceInfo, (OCIStmt* stmtp, OCIError* errhp, dvoid** hndlpp, ub4* typep,        \
                            ub1* in_outp, ub4* iterp, ub4* idxp, ub1* piecep))                  \
    X(OCIStmtSetPieceInfo, (dvoid* hndlp, ub4 type, OCIError* errhp, const dvoid* bufp,         \
                            ub4* alenp, ub1 piece, const dvoid* indp, ub2* rcodep))             \
    X(OCIParamGet, (const dvoid* hndlp, ub4 htype, OCIError* errhp, dvoid** parmdpp, ub4 pos))  \
    X(OCIResultSetToStmt, (OCIResult* rsetdp, OCIError* errhp))                                 \
    X(OCIDefineByPos, (OCIStmt* stmtp, OCIDefine** defnp, OCIError* errhp, ub4 position,        \
                       dvoid* valuep, sb4 value_sz, ub2 dty, dvoid* indp, ub2* rlenp,           \
                       ub2* rcodep, ub4 mode))                                                  \
    X(OCIDefineArrayOfStruct, (OCIDefine* defnp, OCIError* errhp, ub4 pvskip, ub4 indskip,      \
                               ub4 rlskip, ub4 rcskip))                                         \
    X(OCIBindByPos, (OCIStmt* stmtp, OCIBind** bindp, OCIError* errhp, ub4 position,            \
                     dvoid* valuep, sb4 value_sz, ub2 dty, dvoid* indp, ub2* alenp,             \
                     ub2* rcodep, ub4 maxarr_len, ub4* curelep, ub4 mode))                      \
    X(OCIBindByName, (OCIStmt* stmtp, OCIBind** bindp, OCIError* errhp,                         \
                      const OraText* placeholder, sb4 placeh_len, dvoid* valuep, sb4 value_sz,  \
                      ub2 dty, dvoid* indp, ub2* alenp, ub2* rcodep, ub4 maxarr_len,            \
                      ub4* curelep, ub4 mode))                                                  \
    X(OCIBindDynamic, (OCIBind* bindp, OCIError* errhp, dvoid* ictxp,                           \
                       OCICallbackInBind icbfp, dvoid* octxp, OCICallbackOutBind ocbfp))        \
    X(OCILobAppend, (OCISvcCtx* svchp, OCIError* errhp, OCILobLocator* dst_locp,                \
                     OCILobLocator* src_locp))                                                  \
    X(OCILobAssign, (OCIEnv* envhp, OCIError* errhp, const OCILobLocator* src_locp,             \
                     OCILobLocator** dst_locpp))                                                \
    X(OCILobCopy, (OCISvcCtx* svchp, OCIError* errhp, OCILobLocator* dst_locp,                  \
                   OCILobLocator* src_locp, ub4 amount, ub4 dst_offset, ub4 src_offset))        \
    X(OCILobEnableBuffering, (OCISvcCtx* svchp, OCIError* errhp, OCILobLocator* locp))          \
    X(OCILobDisableBuffering, (OCISvcCtx* svchp, OCIError* errhp, OCILobLocator* locp))         \
    X(OCILobErase, (OCISvcCtx* svchp, OCIError* errhp, OCILobLocator* locp, ub4* amount,        \
                    ub4 offset))                                                                \
    X(OCILobFileExists, (OCISvcCtx* svchp, OCIError* errhp, OCILobLocator* filep,               \
                         OCIBool* flag))                                                        \
    X(OCILobFileGetName, (OCIEnv* envhp, OCIError* errhp, const OCILobLocator* filep,           \
                          OraText* dir_alias, ub2* d_length, OraText* filename,                 \
                          ub2* f_length))                                                       \
    X(OCILobFileSetName, (OCIEnv* envhp, OCIError* errhp, OCILobLocator** filepp,               \
                          const OraText* dir_alias, ub2 d_length, const OraText* filename,      \
                          ub2 f_length))                                                        \
    X(OCILobFlushBuffer, (OCISvcCtx* svchp, OCIError* errhp, OCILobLocator* locp,               \
                          ub4 flag))                                                            \
    X(OCILobGetLength, (OCISvcCtx* svchp, OCIError* errhp, OCILobLocator* locp,                 \
                        ub4* lenp))                                                             \
    X(OCILobLoadFromFile, (OCISvcCtx* svchp, OCIError* errhp, OCILobLocator* dst_locp,          \
                           OCILobLocator* src_filep, ub4 amount, ub4 dst_offset,                \
                           ub4 src_offset))                                                     \
    X(OCILobLocatorIsInit, (OCIEnv* envhp, OCIError* errhp, const OCILobLocator* locp,          \
                            OCIBool* is_initialized))                                           \
    X(OCILobRead, (OCISvcCtx* svchp, OCIError* errhp, OCILobLocator* locp, ub4* amtp,           \
                   ub4 offset, dvoid* bufp, ub4 bufl, dvoid* ctxp, OCICallbackLobRead cbfp,     \
                   ub2 csid, ub1 csfrm))                                                        \
    X(OCILobTrim, (OCISvcCtx* svchp, OCIError* errhp, OCILobLocator* locp, ub4 newlen))         \
    X(OCILobWrite, (OCISvcCtx* svchp, OCIError* errhp, OCILobLocator* locp, ub4* amtp,          \
                    ub4 offset, dvoid* bufp, ub4 buflen, ub1 piece, dvoid* ctxp,                \
                    OCICallbackLobWrite cbfp, ub2 csid, ub1 csfrm))

// Opening and closing external files (BFILE) of clients before 8.1.
#define OCI_ENTRIES_LOBFILE80(X)                                                                \
    X(OCILobFileClose, (OCISvcCtx* svchp, OCIError* errhp, OCILobLocator* filep))               \
    X(OCILobFileIsOpen, (OCISvcCtx* svchp, OCIError* errhp, OCILobLocator* filep,               \
                         OCIBool* flag))                                                        \
    X(OCILobFileOpen, (OCISvcCtx* svchp, OCIError* errhp, OCILobLocator* filep, ub1 mode))

// Opening and closing any LOB from 8.1 on.
#define OCI_ENTRIES_LOBOPEN81(X)                                                                \
    X(OCILobClose, (OCISvcCtx* svchp, OCIError* errhp, OCILobLocator* locp))                    \
    X(OCILobIsOpen, (OCISvcCtx* svchp, OCIError* errhp, OCILobLocator* locp,                    \
                     OCIBool* flag))                                                            \
    X(OCILobOpen, (OCISvcCtx* svchp, OCIError* errhp, OCILobLocator* locp, ub1 mode))

// Describing schema objects: every client.
#define OCI_ENTRIES_DESCRIBE(X)                                                                 \
    X(OCIDescribeAny, (OCISvcCtx* svchp, OCIError* errhp, dvoid* objptr, ub4 objnm_len,         \
                       ub1 objptr_typ, ub1 info_level, ub1 objtyp, OCIDescribe* dschp))

// Direct path loading: from 8.1 on.
#define OCI_ENTRIES_DIRPATH(X)                                                                  \
    X(OCIDirPathAbort, (OCIDirPathCtx* dpctx, OCIError* errhp))                                 \
    X(OCIDirPathDataSave, (OCIDirPathCtx* dpctx, OCIError* errhp, ub4 action))                  \
    X(OCIDirPathFinish, (OCIDirPathCtx* dpctx, OCIError* errhp))                                \
    X(OCIDirPathFlushRow, (OCIDirPathCtx* dpctx, OCIError* errhp))                              \
    X(OCIDirPathPrepare, (OCIDirPathCtx* dpctx, OCISvcCtx* svchp, OCIError* errhp))             \
    X(OCIDirPathLoadStream, (OCIDirPathCtx* dpctx, OCIDirPathStream* dpstr,                     \
                             OCIError* errhp))                                                  \
    X(OCIDirPathColArrayEntryGet, (OCIDirPathColArray* dpca, OCIError* errhp, ub4 rownum,       \
                                   ub2 colIdx, ub1** cvalpp, ub4* clenp, ub1* cflgp))           \
    X(OCIDirPathColArrayEntrySet, (OCIDirPathColArray* dpca, OCIError* errhp, ub4 rownum,       \
                                   ub2 colIdx, ub1* cvalp, ub4 clen, ub1 cflg))                 \
    X(OCIDirPathColArrayRowGet, (OCIDirPathColArray* dpca, OCIError* errhp, ub4 rownum,         \
                                 ub1*** cvalppp, ub4** clenpp, ub1** cflgpp))                   \
    X(OCIDirPathColArrayReset, (OCIDirPathColArray* dpca, OCIError* errhp))                     \
    X(OCIDirPathColArrayToStream, (OCIDirPathColArray* dpca, const OCIDirPathCtx* dpctx,        \
                                   OCIDirPathStream* dpstr, OCIError* errhp, ub4 rowcnt,        \
                                   ub4 rowoff))                                                 \
    X(OCIDirPathStreamReset, (OCIDirPathStream* dpstr, OCIError* errhp))

// Stream conversion of direct path loading: 8.1 up to 9.0.1.1.0 only.
#define OCI_ENTRIES_DIRPATH_S2S(X)                                                              \
    X(OCIDirPathStreamToStream, (OCIDirPathStream* istr, OCIDirPathStream* ostr,                \
                                 OCIError* errhp, ub4 mode))

// Temporary LOBs: from 8.1 on.
#define OCI_ENTRIES_LOBTEMP(X)                                                                  \
    X(OCILobCreateTemporary, (OCISvcCtx* svchp, OCIError* errhp, OCILobLocator* locp,           \
                              ub2 csid, ub1 csfrm, ub1 lobtype, OCIBool cache,                  \
                              OCIDuration duration))                                            \
    X(OCILobFreeTemporary, (OCISvcCtx* svchp, OCIError* errhp, OCILobLocator* locp))            \
    X(OCILobIsTemporary, (OCIEnv* envhp, OCIError* errhp, OCILobLocator* locp,                  \
                          OCIBool* is_temporary))

// Covers the entry points of every client version at once, for work that does not depend on the
// version, such as declaring, defining and clearing the pointers. A new group must be added here
// as well, and a name may stand in only one group, or its pointer would be defined twice.
#define OCI_ALL_ENTRIES(X)                                                                      \
    OCI_ENTRIES_INIT80(X)                                                                       \
    OCI_ENTRIES_INIT81(X)                                                                       \
    OCI_ENTRIES_HANDLES(X)                                                                      \
    OCI_ENTRIES_RESET(X)                                                                        \
    OCI_ENTRIES_CORE(X)                                                                         \
    OCI_ENTRIES_LOBFILE80(X)                                                                    \
    OCI_ENTRIES_LOBOPEN81(X)                                                                    \
    OCI_ENTRIES_DESCRIBE(X)                                                                     \
    OCI_ENTRIES_DIRPATH(X)                                                                      \
    OCI_ENTRIES_DIRPATH_S2S(X)                                                                  \
    OCI_ENTRIES_LOBTEMP(X)

// One pointer type per entry point: TOCIHandleAlloc and so on.
#define OCI_DECLARE_ENTRY_TYPE(name, params) typedef sword(*T##name) params;
// The parameter list is in parentheses, so its commas pass through the macro as one argument: the
// entry for OCIHandleFree becomes typedef sword(*TOCIHandleFree)(dvoid* hndlp, ub4 type).
OCI_ALL_ENTRIES(OCI_DECLARE_ENTRY_TYPE)
#undef OCI_DECLARE_ENTRY_TYPE
