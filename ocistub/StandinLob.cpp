// LOB locators of the stand-in client.
#include "StandinLob.h"

#include "StandinStatement.h"

#include "sqlite3.h"

#include <cstring>

namespace Standin {

namespace {

bool IsClob(const TLobLocator& L)
{
    return L.LobType == dtClob;
}

// The length of the unit at byte I: a character of a CLOB, a byte of a BLOB.
size_t UnitLength(const TLobLocator& L, size_t I)
{
    return IsClob(L) ? SjisCharLength(L.Value, I) : 1;
}

// The byte position after Units units from the start (the value's size when it has fewer).
size_t BytePosition(const TLobLocator& L, size_t Units)
{
    size_t at = 0;
    for (size_t n = 0; n < Units && at < L.Value.size(); ++n)
        at += UnitLength(L, at);
    return at;
}

size_t UnitCount(const TLobLocator& L)
{
    if (!IsClob(L))
        return L.Value.size();
    size_t n = 0;
    for (size_t at = 0; at < L.Value.size(); at += UnitLength(L, at))
        ++n;
    return n;
}

// Every call but a read ends a read in progress.
void EndRead(TLobLocator& L)
{
    L.Reading = false;
    L.ReadAt = 0;
    L.ReadLeft = 0;
}

void Clear(TLobLocator& L)
{
    L.Initialized = false;
    L.Temporary = false;
    L.LobType = 0;
    L.Value.clear();
    L.Open = false;
    L.Row = TStoredAt();
    L.Session = nullptr;
    L.Transaction = 0;
    EndRead(L);
}

// A locator a value can be read from: an initialised internal one.
bool Readable(const TLobLocator& L)
{
    return L.Type == OCI_DTYPE_LOB && L.Initialized;
}

// The start of every call on a LOB's value but a read: ends a read in progress and refuses
// a locator without a LOB.
sword Begin(TLobLocator& L, void* Errhp)
{
    EndRead(L);
    return Readable(L) ? OCI_SUCCESS : RaiseOra(Errhp, 22275);
}

// Writing needs a temporary LOB or the row locked: a locator that knows its row, of the
// calling session, in the transaction still open, whose row the session holds (selected FOR
// UPDATE, inserted or updated). Another locator of the same LOB may have changed it since the
// fetch, so a change starts from the row's value.
sword BeginWrite(TLobLocator& L, TSession& Session, void* Errhp)
{
    if (sword st = Begin(L, Errhp); st != OCI_SUCCESS)
        return st;
    if (L.Temporary)
        return OCI_SUCCESS;
    if (L.Row.Table.empty() || L.Session != &Session)
        return RaiseOra(Errhp, 22920);
    if (L.Transaction != Session.TransactionsEnded)
        return RaiseOra(Errhp, 22990);
    if (!HoldsRow(&Session, L.Row.Table, L.Row.Row))
        return RaiseOra(Errhp, 22920);
    if (Session.ReadOnly)
        return RaiseOra(Errhp, 1456);
    sqlite3_stmt* stmt = nullptr;
    std::string sql = "SELECT " + L.Row.Column + " FROM " + L.Row.Table + " WHERE rowid = ?";
    int rc = sqlite3_prepare_v2(Session.Db, sql.c_str(), -1, &stmt, nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_bind_int64(stmt, 1, L.Row.Row);
        rc = sqlite3_step(stmt);
    }
    if (rc == SQLITE_ROW) {
        const char* p = static_cast<const char*>(sqlite3_column_blob(stmt, 0));
        L.Value.assign(p ? p : "", static_cast<size_t>(sqlite3_column_bytes(stmt, 0)));
    }
    sqlite3_finalize(stmt);
    // A row deleted since it was selected has no LOB to write.
    if (rc == SQLITE_DONE)
        return RaiseOra(Errhp, 22275);
    return rc == SQLITE_ROW ? OCI_SUCCESS : Fail(Errhp, SqliteError(Session.Db));
}

// Stores a changed value into the row of a locator that has one, in the session's
// transaction; the locator takes Value only when the row did.
sword Store(TLobLocator& L, TSession& Session, void* Errhp, std::string Value)
{
    if (!L.Row.Table.empty()) {
        if (!EnsureTransaction(&Session))
            return RaiseOra(Errhp, 54);
        sqlite3_stmt* stmt = nullptr;
        std::string sql = "UPDATE " + L.Row.Table + " SET " + L.Row.Column + " = ? WHERE rowid = ?";
        int rc = sqlite3_prepare_v2(Session.Db, sql.c_str(), -1, &stmt, nullptr);
        if (rc == SQLITE_OK) {
            // An emptied LOB stays a LOB: empty, not NULL.
            if (IsClob(L))
                sqlite3_bind_text(stmt, 1, Value.data(), static_cast<int>(Value.size()), SQLITE_TRANSIENT);
            else
                sqlite3_bind_blob(stmt, 1, Value.data(), static_cast<int>(Value.size()), SQLITE_TRANSIENT);
            sqlite3_bind_int64(stmt, 2, L.Row.Row);
            rc = sqlite3_step(stmt);
        }
        sqlite3_finalize(stmt);
        if (rc != SQLITE_DONE)
            return Fail(Errhp, SqliteError(Session.Db));
    }
    L.Value = std::move(Value);
    return OCI_SUCCESS;
}

} // namespace

TLobLocator* LocatorAt(const void* P)
{
    if (auto* l = As<TLobLocator>(P, OCI_DTYPE_LOB))
        return l;
    return As<TLobLocator>(P, OCI_DTYPE_FILE);
}

namespace {

// The internal LOB locator whose address the caller's element at Slot holds.
TLobLocator& LocatorIn(const void* Slot)
{
    void* p = nullptr;
    if (Slot)
        memcpy(&p, Slot, sizeof p);
    TLobLocator* l = As<TLobLocator>(p, OCI_DTYPE_LOB);
    if (!l)
        throw EOra(22275);
    return *l;
}

} // namespace

void FillLocator(void* Slot, const TValue& Value, ub2 ColumnType, const TStoredAt* At,
                 TSession* Session)
{
    TLobLocator* l = &LocatorIn(Slot);
    Clear(*l);
    if (Value.IsNull())
        return;
    l->Value = ValueToExternal(Value, ColumnType, ColumnType == dtClob ? SQLT_CHR : SQLT_BIN, 0);
    l->LobType = ColumnType;
    l->Initialized = true;
    if (At && Session) {
        l->Row = *At;
        l->Session = Session;
        l->Transaction = Session->TransactionsEnded;
    }
}

TValue LocatorValue(const void* Slot)
{
    const TLobLocator* l = &LocatorIn(Slot);
    if (!l->Initialized || l->Value.empty())
        return TValue::OfNull();
    if (IsClob(*l))
        return TValue::OfText(l->Value, dtLong);
    return TValue::OfBlob(l->Value, dtLongRaw);
}

sword LobIsInit(TLobLocator& L, OCIBool* Flag)
{
    EndRead(L);
    if (Flag)
        *Flag = L.Initialized ? 1 : 0;
    return OCI_SUCCESS;
}

sword LobGetLength(TLobLocator& L, void* Errhp, ub4* Length)
{
    if (sword st = Begin(L, Errhp); st != OCI_SUCCESS)
        return st;
    if (!Length)
        return RaiseOra(Errhp, 24801);
    *Length = static_cast<ub4>(UnitCount(L));
    return OCI_SUCCESS;
}

sword LobRead(TLobLocator& L, void* Errhp, ub4* Amount, ub4 Offset, void* Buf, ub4 BufLen)
{
    if (!Readable(L)) {
        EndRead(L);
        return RaiseOra(Errhp, 22275);
    }
    if (!Amount || !Buf || BufLen == 0) {
        EndRead(L);
        return RaiseOra(Errhp, 24801);
    }
    if (!L.Reading) {
        if (Offset == 0) {
            *Amount = 0;
            return RaiseOra(Errhp, 24801);
        }
        if (Offset > UnitCount(L)) {
            *Amount = 0;
            EndRead(L);
            AddRecord(Errhp, 1403);
            return OCI_NO_DATA;
        }
        L.ReadAt = BytePosition(L, Offset - 1);
        L.ReadLeft = *Amount;
    }
    // Whole characters only, and never a byte beyond the buffer.
    auto* out = static_cast<char*>(Buf);
    size_t written = 0;
    ub4 units = 0;
    size_t at = L.ReadAt;
    while (at < L.Value.size() && (L.ReadLeft == 0 || units < L.ReadLeft)) {
        size_t len = UnitLength(L, at);
        if (written + len > BufLen)
            break;
        memcpy(out + written, L.Value.data() + at, len);
        written += len;
        at += len;
        ++units;
    }
    *Amount = units;
    bool more = at < L.Value.size() && (L.ReadLeft == 0 || units < L.ReadLeft);
    if (units == 0 && more) {
        // Not even one character fits the buffer.
        EndRead(L);
        return RaiseOra(Errhp, 24801);
    }
    if (!more) {
        EndRead(L);
        return OCI_SUCCESS;
    }
    L.Reading = true;
    L.ReadAt = at;
    if (L.ReadLeft)
        L.ReadLeft -= units;
    return OCI_NEED_DATA;
}

sword LobWrite(TLobLocator& L, TSession& Session, void* Errhp, ub4* Amount, ub4 Offset,
               const void* Buf, ub4 BufLen, ub1 Piece)
{
    if (sword st = BeginWrite(L, Session, Errhp); st != OCI_SUCCESS)
        return st;
    if (Piece != OCI_ONE_PIECE)
        return RaiseOra(Errhp, 3001);
    if (!Amount || *Amount == 0 || !Buf || Offset == 0)
        return RaiseOra(Errhp, 24801);
    // The units to write: at most the amount, whole characters within the buffer.
    const auto* in = static_cast<const char*>(Buf);
    std::string given(in, BufLen);
    size_t bytes = 0;
    ub4 units = 0;
    while (bytes < given.size() && units < *Amount) {
        size_t len = IsClob(L) ? SjisCharLength(given, bytes) : 1;
        if (IsClob(L) && len == 1 && IsSjisLead(static_cast<unsigned char>(given[bytes])))
            break; // a lead byte cut off by the buffer's end
        bytes += len;
        ++units;
    }
    if (units == 0)
        return RaiseOra(Errhp, 24801);
    // The new value is worked out in place; the row, if any, must take it before the locator.
    std::string before = L.Value;
    size_t count = UnitCount(L);
    if (Offset - 1 > count)
        L.Value.append(Offset - 1 - count, IsClob(L) ? ' ' : '\0');
    size_t from = BytePosition(L, Offset - 1);
    size_t to = BytePosition(L, size_t(Offset - 1) + units);
    L.Value.replace(from, to - from, given, 0, bytes);
    std::swap(before, L.Value);
    if (sword st = Store(L, Session, Errhp, std::move(before)); st != OCI_SUCCESS)
        return st;
    *Amount = units;
    return OCI_SUCCESS;
}

sword LobTrim(TLobLocator& L, TSession& Session, void* Errhp, ub4 NewLength)
{
    if (sword st = BeginWrite(L, Session, Errhp); st != OCI_SUCCESS)
        return st;
    if (NewLength > UnitCount(L))
        return RaiseOra(Errhp, 22926);
    return Store(L, Session, Errhp, L.Value.substr(0, BytePosition(L, NewLength)));
}

sword LobAssign(const TLobLocator& Source, TLobLocator& Target, void* Errhp)
{
    if (Source.Type != Target.Type)
        return RaiseOra(Errhp, 24801);
    if (&Source == &Target)
        return OCI_SUCCESS;
    // A temporary source gives the target a copy of its own, which the target frees.
    Clear(Target);
    Target.Initialized = Source.Initialized;
    Target.Temporary = Source.Temporary;
    Target.LobType = Source.LobType;
    Target.Value = Source.Value;
    // A copy of a row's locator refers to the same LOB.
    Target.Row = Source.Row;
    Target.Session = Source.Session;
    Target.Transaction = Source.Transaction;
    return OCI_SUCCESS;
}

sword LobOpen(TLobLocator& L, TSession& Session, void* Errhp, ub1 Mode)
{
    if (sword st = Begin(L, Errhp); st != OCI_SUCCESS)
        return st;
    if (Mode != lobReadOnly && Mode != lobReadWrite)
        return RaiseOra(Errhp, 24801);
    if (L.Open)
        return RaiseOra(Errhp, 22293);
    if (Mode == lobReadWrite) {
        std::string value = L.Value;
        if (sword st = BeginWrite(L, Session, Errhp); st != OCI_SUCCESS)
            return st;
        L.Value = value; // opening changes nothing
    }
    L.Open = true;
    return OCI_SUCCESS;
}

sword LobClose(TLobLocator& L, void* Errhp)
{
    if (sword st = Begin(L, Errhp); st != OCI_SUCCESS)
        return st;
    if (!L.Open)
        return RaiseOra(Errhp, 22289, "CLOSE");
    L.Open = false;
    return OCI_SUCCESS;
}

sword LobIsOpen(TLobLocator& L, void* Errhp, OCIBool* Flag)
{
    if (sword st = Begin(L, Errhp); st != OCI_SUCCESS)
        return st;
    if (Flag)
        *Flag = L.Open ? 1 : 0;
    return OCI_SUCCESS;
}

sword LobCreateTemporary(TLobLocator& L, void* Errhp, ub1 LobType)
{
    EndRead(L);
    if (L.Type != OCI_DTYPE_LOB || (LobType != lobTempBlob && LobType != lobTempClob))
        return RaiseOra(Errhp, 24801);
    Clear(L);
    L.Initialized = true;
    L.Temporary = true;
    L.LobType = LobType == lobTempClob ? dtClob : dtBlob;
    return OCI_SUCCESS;
}

sword LobFreeTemporary(TLobLocator& L, void* Errhp)
{
    if (sword st = Begin(L, Errhp); st != OCI_SUCCESS)
        return st;
    if (!L.Temporary)
        return RaiseOra(Errhp, 24801);
    Clear(L);
    return OCI_SUCCESS;
}

sword LobIsTemporary(TLobLocator& L, OCIBool* Flag)
{
    EndRead(L);
    if (Flag)
        *Flag = L.Temporary ? 1 : 0;
    return OCI_SUCCESS;
}

sword LobFileCall(TLobLocator& L, void* Errhp)
{
    return RaiseOra(Errhp, 22275);
}

} // namespace Standin
