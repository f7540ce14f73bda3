// LOB locators of the stand-in client: internal LOBs (CLOB, BLOB) filled by a fetch or made
// temporary, and file locators (BFILE). A locator from a query holds the value as the query
// read it, as a server's read-consistent locator does; one of a query FOR UPDATE over one
// table, of RETURNING or of a block's SELECT INTO also knows its row, and while the session
// holds that row a change through it goes to the row in the session's transaction. Every function that answers a status
// leaves its error records on Errhp; OciStub.cpp's entry points have checked the handles.
#pragma once

#include "StandinEngine.h"
#include "StandinSql.h"

#include <string>

namespace Standin {

// Values of the LOB calls' arguments.
enum : ub1 { lobReadOnly = 1, lobReadWrite = 2 };     // OCILobOpen, OCILobFileOpen
enum : ub1 { lobTempBlob = 1, lobTempClob = 2 };      // OCILobCreateTemporary

struct TLobLocator : TDescriptor
{
    using TDescriptor::TDescriptor;
    bool Initialized = false;
    bool Temporary = false;
    ub2 LobType = 0;    // dtClob or dtBlob
    std::string Value;  // code-page-932 text of a CLOB, bytes of a BLOB
    bool Open = false;
    // A read in polling mode that did not fit the caller's buffer goes on at the next read.
    bool Reading = false;
    size_t ReadAt = 0;  // byte position
    ub4 ReadLeft = 0;   // characters (CLOB) or bytes (BLOB) still asked; 0: up to the end
    // A row selected FOR UPDATE (Row.Table empty: none), by the session and in the
    // transaction that selected it.
    TStoredAt Row;
    TSession* Session = nullptr;
    uint64_t Transaction = 0;
};

// The live LOB or file locator at P, or nullptr.
TLobLocator* LocatorAt(const void* P);

// A define of SQLT_CLOB or SQLT_BLOB: the locator whose address is at Slot takes the value
// of the column (of type ColumnType); a NULL leaves it uninitialised. At: the row of
// Session's statement that the value is stored in, else nullptr. Throws EOra.
void FillLocator(void* Slot, const TValue& Value, ub2 ColumnType, const TStoredAt* At,
                 TSession* Session);
// A locator bound as input (its address at Slot): its value, NULL when not initialised.
TValue LocatorValue(const void* Slot);

sword LobIsInit(TLobLocator& L, OCIBool* Flag);
sword LobGetLength(TLobLocator& L, void* Errhp, ub4* Length);
sword LobRead(TLobLocator& L, void* Errhp, ub4* Amount, ub4 Offset, void* Buf, ub4 BufLen);
// Writing calls take the session of the call's service context.
sword LobWrite(TLobLocator& L, TSession& Session, void* Errhp, ub4* Amount, ub4 Offset,
               const void* Buf, ub4 BufLen, ub1 Piece);
sword LobTrim(TLobLocator& L, TSession& Session, void* Errhp, ub4 NewLength);
sword LobAssign(const TLobLocator& Source, TLobLocator& Target, void* Errhp);
sword LobOpen(TLobLocator& L, TSession& Session, void* Errhp, ub1 Mode);
sword LobClose(TLobLocator& L, void* Errhp);
sword LobIsOpen(TLobLocator& L, void* Errhp, OCIBool* Flag);
sword LobCreateTemporary(TLobLocator& L, void* Errhp, ub1 LobType);
sword LobFreeTemporary(TLobLocator& L, void* Errhp);
sword LobIsTemporary(TLobLocator& L, OCIBool* Flag);
// The calls on a file locator (OCILobFileOpen, OCILobFileClose, OCILobFileIsOpen). No
// directory or file name can be set on one, so every file locator is one never set.
sword LobFileCall(TLobLocator& L, void* Errhp);

} // namespace Standin
