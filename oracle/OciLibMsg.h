// The coded message table of the Oracle access library: every error the library raises itself
// (as opposed to the server's) takes its text from here.
#pragma once

#include <string>

// Message codes; the text of a code is "OAE" + code + "/" + area + " - " + text (OciMsg).
enum TOciMsgCode : int {
    oaeVarIndexOutOfRange = 4,
    oaeVarBadValueSize = 5,
    oaeVarBadArrayLength = 6,
    oaeVarBadValueType = 7,         // %s variable name, %d type
    oaeVarUnsupportedType = 8,
    oaeVarDataTooLarge = 10,
    oaeVarNeedsPrepared = 11,
    oaeVarBadParamType = 12,
    oaeStmtPieceUnknownVar = 13,
    oaeStmtPieceInvalidVar = 14,
    oaeEntryPointNotFound = 15,     // %s entry point name
    oaeTxGtridTooLong = 18,         // %d maximum, %d given
    oaeTxBqualTooLong = 19,         // %d maximum, %d given
    oaeTxNameTooLong = 20,          // %d maximum, %d given
    oaeCrsMustBeClosed = 51,
    oaeCrsCachedWithBlob = 52,
    oaeCrsBadDefinePos = 53,
    oaeBufBadRecordNo = 60,
    oaeBufCannotModify = 62,
    oaeBufBadBookmark = 63,
    oaeBufApplyFailed = 64,
    oaeBufApplyRecursive = 65,
    oaeBufApplyNeedsCallback = 66,
    oaeBufNeedsBidirectional = 67,
    oaeParCannotAssign = 80,
    oaeParComplexType = 81,
    oaeParMacroNotFound = 82,       // %s macro name
    oaeParCannotAssignByRef = 83,
    oaeParNotHandle = 84,
    oaeDBMustBeActive = 100,
    oaeDBMustBeInactive = 101,
    oaeDBConnectAttempts = 102,     // %d attempts
    oaeDBUnknown = 103,             // %s database name
    oaeQDescribeNoRowset = 104,
    oaeNamesFileBraces = 105,       // %s last alias read
    oaeFPBadValue = 107,            // %s parameter name
    oaeSDSExecFailed = 108,
    oaeDSNotEditing = 110,
    oaeDSUncompiledExpr = 112,
    oaeDSRecConstraintCompile = 113, // %s reason
    oaeDSFieldConstraintCompile = 114,
    oaeDSFieldDefaultCompile = 115,
    oaeDSRecConstraintFailed = 116,
    oaeDSFieldConstraintFailed = 117,
    oaeDSFieldDefaultFailed = 118,
    oaeDSDisabled = 119,            // %s operation
    oaeBlobReadOnly = 120,          // %s field name
    oaeBlobLongStream = 121,
    oaeBlobLobStream = 122,
    oaeDSOpenNoRowset = 127,
    oaeQExecWithRowset = 128,
    oaeQUniqueKeyUpdate = 129,
    oaeSPRemote = 132,
    oaeSPBadName = 133,
    oaeTxMustBeInactive = 136,
    oaeTxDatabaseMismatch = 137,    // %s, %s database names
    oaeTxSuspendNeedsStart = 138,
    oaeTxOtherTMActive = 139,
    oaeUpdPending = 140,
    oaeNDSParentInfo = 141,
    oaeUpsCannotGenerate = 170,     // %s command kind
    oaeUpsRecordDeleted = 171,
    oaeUpsRecordChanged = 172,
    oaeUpsRecordLocked = 173,
    oaeUpsBadRefreshSQL = 174,
};

struct TOciMsgEntry
{
    int Code;
    const char* Area;
    const char* Text;
};

// The table in code order.
const TOciMsgEntry* OciMsgTable();
int OciMsgCount();

// The full message of a code ("OAE15/INIT - Entry point [%s] not found in OCI DLL");
// empty for a code that is not in the table.
const std::string& OciMsg(int Code);

// Messages of the client loader, without a code.
extern const char SOCINotInstalled[];   // no Oracle home found
extern const char SOCIBadVersion[];     // client older than 8.0
extern const char SOCILoadError[];      // %s: the system's text of the last error
// Command names of the update-SQL generator, ";"-separated.
extern const char SOCIUpdateCommands[];
