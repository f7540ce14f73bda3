// Statements of the stand-in client: execute, fetch, binds, defines, describe and pieces.
#include "StandinStatement.h"

#include "StandinFunctions.h"
#include "StandinLob.h"

#include "sqlite3.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace Standin {

// Carries one client statement through prepare, execute, fetch and describe, keeping its progress
// in the statement's pending record so a call can stop and be taken up again. ExecuteStatement
// compiles on demand, gathers bind values iteration by iteration, runs the engine's statement and,
// for a query, may go straight on to fetching. FetchStatement pulls engine rows and writes them
// through the defines. When a value travels in pieces, either call returns OCI_NEED_DATA; the
// caller then uses GetPieceInfo and SetPieceInfo and repeats the same call, which resumes at the
// saved slot, row or define. Errors travel as EOra exceptions up to the entry points, which turn
// them into records on the error handle.
TBind::TBind(TStmt* Owner) : THandle(OCI_HTYPE_BIND, Owner) {}
TDefine::TDefine(TStmt* Owner) : THandle(OCI_HTYPE_DEFINE, Owner) {}
TParam::TParam(TStmt* Owner, const TColumnDesc& AColumn)
    : THandle(OCI_DTYPE_PARAM, Owner), Column(AColumn)
{
}

namespace {

// The cursors a statement's cursor columns gave end with its own cursor (executed again,
// closed, prepared or freed): their next fetch is out of sequence. They stay the client's
// handles.
void EndNested(TStmt& S)
{
    for (TStmt* n : S.Nested) {
        // The child's back pointer is cleared here because the list is emptied in one go below;
        // calling Unnest on each child would erase from the vector being walked.
        n->NestedOf = nullptr;
        if (n->Sql && n->Cursor == TStmt::csOpen)
            n->Sql->Close();
        // Executed stays true on the child, so its next fetch passes the ORA-24338 check and stops
        // at ORA-01002, out of sequence.
        n->Cursor = TStmt::csEnded;
        // FetchStatement looks for a pending fetch before it looks at the cursor state, so a
        // half-delivered value must be dropped too or the ended cursor would resume.
        n->Pending = TPending();
    }
    S.Nested.clear();
}

// A nested cursor that is prepared again or freed leaves its parent's list.
void Unnest(TStmt& S)
{
    if (S.NestedOf) {
        std::vector<TStmt*>& list = S.NestedOf->Nested;
        list.erase(std::remove(list.begin(), list.end(), &S), list.end());
    }
    S.NestedOf = nullptr;
    S.CursorNumber = 0;
}

} // namespace

// Cuts the links in both directions: children stop pointing at this statement as their parent, and
// the parent's list no longer holds this one.
TStmt::~TStmt()
{
    EndNested(*this);
    Unnest(*this);
}

// Takes a bind, define or describe parameter out of the statement's lists, so that no later
// execute or fetch reaches it through them.
void TStmt::ForgetChild(THandle* Child)
{
    Binds.erase(std::remove(Binds.begin(), Binds.end(), Child), Binds.end());
    Defines.erase(std::remove(Defines.begin(), Defines.end(), Child), Defines.end());
    Params.erase(std::remove(Params.begin(), Params.end(), Child), Params.end());
    // A pending call that waits for a piece of this very handle cannot be resumed without it, so
    // the whole call is abandoned and the next one starts afresh.
    if (Pending.Handle == Child)
        Pending = TPending();
}

// Turns an exception into the OCI form of an error: a record with code and message text on the
// error handle. The result is OCI_ERROR even when the handle offers no list to write to.
sword Fail(void* Errhp, const EOra& E)
{
    if (auto* records = RecordsOf(Errhp, OCI_HTYPE_ERROR))
        records->push_back({E.Code, OraMessage(E.Code, E.Args)});
    return OCI_ERROR;
}

namespace {

// Takes the list by value on purpose: the statement's own vector can lose entries through
// ForgetChild while children are released, which would upset a loop over it.
template <typename T> void ReleaseAll(std::vector<T*> Children)
{
    for (T* c : Children)
        Release(c);
}

// Forgets the compiled statement and everything that came from it.
void DropCompiled(TStmt& S)
{
    // Nested cursors go first, while this statement is still whole. Binds and defines survive,
    // since a recompile for another session must still find them; only PrepareStatement releases
    // those.
    EndNested(S);
    Unnest(S);
    ReleaseAll(S.Params);
    S.Sql.reset();
    S.CompiledFor = nullptr;
    S.CompiledDb = nullptr;
    S.Described = false;
    S.Executed = false;
    S.Cursor = TStmt::csNone;
    // Pending may hold a pointer into Row (Held, set by DeliverPiece), so it is reset before the
    // row is cleared.
    S.Pending = TPending();
    S.Row.clear();
}

bool EnsureCompiled(TStmt& S, TSession& Session, void* Errhp)
{
    // Compiled code belongs to one session and one connection. If the same handle is executed for
    // another session, or the session now has a different Db, the text is compiled again.
    if (S.Sql && S.CompiledFor == &Session && S.CompiledDb == Session.Db)
        return true;
    DropCompiled(S);
    try {
        S.Sql = Compile(Session, S.Text);
    } catch (const EOra& e) {
        // The offset attribute has 16 bits, so an error beyond byte 65535 is reported at 65535
        // rather than wrapping round to a small, misleading offset.
        S.ParseErrorOffset = static_cast<ub2>(std::min<size_t>(e.Offset, 0xFFFF));
        Fail(Errhp, e);
        return false;
    }
    S.ParseErrorOffset = 0;
    S.CompiledFor = &Session;
    S.CompiledDb = Session.Db;
    return true;
}

// Clients above 8.1.6 write the indicator and return code of a piece at element
// `iteration` of the addresses given; older ones at the addresses themselves.
template <typename T> T* AtIteration(void* P, ub4 Iteration)
{
    if (!P)
        return nullptr;
    return static_cast<T*>(P) + (ClientVersion() > 801059999 ? Iteration : 0);
}

// --- Pieces

// Asks the caller for the first piece of a value of H (OCIStmtGetPieceInfo tells which).
sword AskFirstPiece(TPending& P, THandle* H)
{
    // Started tells a resumed call that the question has already been put, and Pieces at 0 makes
    // GetPieceInfo answer "first piece". Clearing PieceGiven keeps a piece meant for an earlier
    // value from being taken for this one.
    P.Started = true;
    P.Handle = H;
    P.Pieces = 0;
    P.PieceGiven = TPieceGiven();
    return OCI_NEED_DATA;
}

// The piece the caller gave with OCIStmtSetPieceInfo, taken once; false while none came.
bool TakePiece(TPending& P, TPieceGiven& Given)
{
    if (!P.PieceGiven.Given)
        return false;
    Given = P.PieceGiven;
    // Clearing it here means each SetPieceInfo feeds one step only; a repeated call without a new
    // piece gets OCI_NEED_DATA again.
    P.PieceGiven = TPieceGiven();
    return true;
}

// --- Binds

// The bind serving placeholder I: one by position before one by name.
TBind* BindFor(const TStmt& S, size_t I)
{
    // Slots count from 0 and bind positions from 1, so slot 0 is served by position 1. Position 0
    // marks a bind made by name, which serves every placeholder of that name.
    const TPlaceholder& ph = S.Sql->Placeholders()[I];
    for (TBind* b : S.Binds)
        if (b->Position == I + 1)
            return b;
    for (TBind* b : S.Binds)
        if (b->Position == 0 && b->Name == ph.Name)
            return b;
    return nullptr;
}

// Checks both directions before anything runs: a bind that matches no placeholder is ORA-01036, a
// placeholder without a bind ORA-01008. GatherValues and GiveOutputs rely on this when they use
// BindFor's result without testing it for null.
void CheckBinds(const TStmt& S)
{
    const std::vector<TPlaceholder>& phs = S.Sql->Placeholders();
    for (const TBind* b : S.Binds) {
        bool found = b->Position ? b->Position <= phs.size()
                                 : std::any_of(phs.begin(), phs.end(),
                                               [&](const TPlaceholder& p) { return p.Name == b->Name; });
        if (!found)
            throw EOra(1036);
    }
    for (size_t i = 0; i < phs.size(); ++i)
        if (!BindFor(S, i))
            throw EOra(1008);
}

// Reads element K of an array bind. Elements lie ValueSize bytes apart, so with a size of 20
// element 2 starts at byte 40; LOB binds are arrays of locator pointers instead.
TValue ElementValue(const TBind& B, ub4 K)
{
    bool null = B.Ind && B.Ind[K] == -1;
    if (B.Type == SQLT_CLOB || B.Type == SQLT_BLOB) {
        if (null)
            return TValue::OfNull();
        return LocatorValue(static_cast<const char*>(B.Value) + size_t(K) * sizeof(void*));
    }
    const char* p = static_cast<const char*>(B.Value) + size_t(K) * size_t(B.ValueSize);
    // Integers, floats and dates have their length fixed by the bind, so the caller's length array
    // counts only for the other types.
    bool fixed = B.Type == SQLT_INT || B.Type == SQLT_FLT || B.Type == SQLT_DAT;
    sb4 len = !fixed && B.Alen ? B.Alen[K] : B.ValueSize;
    return ValueFromExternal(B.Type, B.Value ? p : nullptr, B.Value ? len : 0, null);
}

// Fills the values of the current iteration; OCI_NEED_DATA when a piece is wanted.
sword GatherValues(TStmt& S)
{
    // Works as a resumable loop: Slot, Started and the collected bytes live in Pending, so after
    // OCI_NEED_DATA the next call comes back to the same placeholder.
    TPending& p = S.Pending;
    size_t count = S.Sql->Placeholders().size();
    // On a resumed call the size is unchanged, so values gathered before the interruption are
    // kept.
    p.Values.resize(count);
    while (p.Slot < count) {
        TBind* b = BindFor(S, p.Slot);
        // The slot still gets a NULL, because Run expects one value for each placeholder, at the
        // same index.
        if (S.Sql->Placeholders()[p.Slot].Output) { // given back by the statement, not to it
            p.Values[p.Slot++] = TValue::OfNull();
            continue;
        }
        if (!(b->Mode & OCI_DATA_AT_EXEC)) {
            p.Values[p.Slot++] = ElementValue(*b, p.Iteration);
            continue;
        }
        // A name used twice takes its pieces once.
        bool earlier = false;
        // Compares the binds, not the names, so two placeholders served by one bind share the
        // value already gathered and the caller is not asked for it again.
        for (size_t j = 0; j < p.Slot && !earlier; ++j)
            if (BindFor(S, j) == b) {
                p.Values[p.Slot] = p.Values[j];
                earlier = true;
            }
        if (earlier) {
            ++p.Slot;
            continue;
        }
        if (!p.Started) {
            p.Collected.clear();
            p.CollectedNull = false;
            return AskFirstPiece(p, b);
        }
        TPieceGiven g;
        if (!TakePiece(p, g))
            return OCI_NEED_DATA;
        ++p.Pieces;
        // One NULL indicator on any piece makes the whole value NULL, whatever bytes came with the
        // others.
        sb2* ind = AtIteration<sb2>(g.Ind, p.Iteration);
        if (ind && *ind == -1)
            p.CollectedNull = true;
        else if (g.Buf && g.Alen)
            p.Collected.append(static_cast<const char*>(g.Buf), *g.Alen);
        // The caller marks the end. For example, pieces of 4, 4 and 2 bytes give a 10-byte value
        // once the third is marked as the last.
        if (g.Piece != OCI_LAST_PIECE && g.Piece != OCI_ONE_PIECE)
            return OCI_NEED_DATA;
        // Conversion waits for the complete value, so a number or date split between two pieces is
        // still read correctly.
        p.Values[p.Slot++] =
            ValueFromExternal(b->Type, p.Collected.data(), static_cast<sb4>(p.Collected.size()),
                              p.CollectedNull);
        p.Started = false;
        p.Handle = nullptr;
    }
    return OCI_SUCCESS;
}

// The indicator, length and return code of element I, each where the caller gave one.
void SetElement(sb2* Ind, ub2* Len, ub2* Rcode, ub4 I, sb2 Indicator, ub2 Length, ub2 Code)
{
    if (Ind)
        Ind[I] = Indicator;
    if (Len)
        Len[I] = Length;
    if (Rcode)
        Rcode[I] = Code;
}

// A NULL into element I: the caller must have given an indicator.
void SetNull(sb2* Ind, ub2* Len, ub2* Rcode, ub4 I)
{
    if (!Ind)
        throw EOra(1405);
    SetElement(Ind, Len, Rcode, I, -1, 0, 1405);
}

// Where PL/SQL finds a value of the wrong type for a placeholder: "line l, column c".
EOra WrongType(const TStmt& S, size_t Slot)
{
    size_t offset = S.Sql->Placeholders()[Slot].Offset, line = 1, column = 1;
    for (size_t i = 0; i < offset && i < S.Text.size(); ++i, ++column)
        if (S.Text[i] == '\n') {
            ++line;
            column = 0;
        }
    return EOra(6550, {std::to_string(line), std::to_string(column),
                       "PLS-00382: expression is of wrong type"});
}

const char* LobKindName(ub2 ColumnType);

// The cursor a block opened becomes the statement whose handle is bound to it: an executed
// query, described, that fetches like any other.
void GiveCursor(TStmt& S, TSession& Session, const TBind& B, ub4 K, TOutput& Out)
{
    void* handle = nullptr;
    if (B.Value)
        memcpy(&handle, static_cast<const char*>(B.Value) + size_t(K) * sizeof(void*), sizeof handle);
    // The bind's element holds a statement handle, not a buffer. The running statement itself is
    // refused, since preparing it below would destroy the compiled block whose outputs are being
    // handed out.
    auto* target = As<TStmt>(handle, OCI_HTYPE_STMT);
    if (!target || target == &S)
        throw EOra(1001);
    // Preparing comes first because it wipes the target's compiled state, binds and defines; the
    // fields set afterwards would otherwise be lost. Together they put the target where
    // FetchStatement accepts it: executed, with an open cursor.
    PrepareStatement(*target, Out.CursorText);
    target->Sql = std::move(Out.Cursor);
    target->CompiledFor = &Session;
    target->CompiledDb = Session.Db;
    target->Described = true;
    target->Executed = true;
    target->Cursor = TStmt::csOpen;
    if (B.Ind)
        B.Ind[K] = 0;
}

// Writes what a block gave back into the binds of its targets, element K.
void GiveOutputs(TStmt& S, TSession& Session, std::vector<TOutput>& Outputs, ub4 K)
{
    for (TOutput& out : Outputs) {
        const TBind& b = *BindFor(S, out.Slot);
        // A cursor must meet a cursor bind and a plain value a plain one; either mismatch is
        // reported at the placeholder's line and column.
        if ((b.Type == SQLT_RSET) != (out.Cursor != nullptr))
            throw WrongType(S, out.Slot);
        if (out.Cursor) {
            GiveCursor(S, Session, b, K, out);
            continue;
        }
        if (b.Type == SQLT_CLOB || b.Type == SQLT_BLOB) {
            // A LOB's locator, as a define of the column would fill it.
            if (out.Type != b.Type)
                throw EOra(932, {b.Type == SQLT_CLOB ? "CLOB" : "BLOB", LobKindName(out.Type)});
            if (out.Value.IsNull()) {
                SetNull(b.Ind, b.Alen, b.Rcode, K);
                continue;
            }
            FillLocator(b.Value ? static_cast<char*>(b.Value) + size_t(K) * sizeof(void*) : nullptr,
                        out.Value, out.Type, out.Stored ? &out.At : nullptr, &Session);
            SetElement(b.Ind, b.Alen, b.Rcode, K, 0, static_cast<ub2>(sizeof(void*)), 0);
            continue;
        }
        if (out.Value.IsNull()) {
            SetNull(b.Ind, b.Alen, b.Rcode, K);
            continue;
        }
        if (b.Mode & OCI_DATA_AT_EXEC) // out values in pieces are not offered
            throw EOra(3001);
        std::string bytes;
        try {
            // An integer that does not fit the target raises ORA-01455 in the conversion; for a
            // block's output it is reported as ORA-06502 instead. Other codes pass through
            // unchanged.
            bytes = ValueToExternal(out.Value, out.Type, b.Type, b.ValueSize);
        } catch (const EOra& e) {
            if (e.Code != 1455)
                throw;
            throw EOra(6502, {": number precision too large"});
        }
        size_t room = b.ValueSize > 0 ? static_cast<size_t>(b.ValueSize) : 0;
        // Unlike a fetch, which cuts a long value and warns, an output that does not fit is an
        // error and nothing is written for it.
        if (bytes.size() > room || !b.Value)
            throw EOra(6502, {": character string buffer too small"});
        memcpy(static_cast<char*>(b.Value) + size_t(K) * room, bytes.data(), bytes.size());
        SetElement(b.Ind, b.Alen, b.Rcode, K, 0, static_cast<ub2>(bytes.size()), 0);
    }
}

// Runs the iterations of the pending execute. DML errors leave the iterations before done
// and the row count at their number.
sword RunIterations(TStmt& S, TSession& Session, void* Errhp)
{
    // Each round gathers one set of values, runs the statement once and hands back its outputs.
    // Iteration advances only after a complete round, so a call interrupted for a piece resumes
    // within the same round.
    TPending& p = S.Pending;
    while (p.Iteration < p.Iters) {
        sword st = GatherValues(S);
        if (st != OCI_SUCCESS)
            return st;
        bool ddl = S.Sql->IsDdl();
        // Work still open is ended before the DDL runs, whichever kind of transaction holds it;
        // failing that, the DDL is not started and ORA-00054 is raised. This throw lies outside
        // the try below and is caught in ExecuteStatement.
        if (ddl && (Session.InTransaction ? !EndTransaction(&Session, true)
                                          : !EndReadTransaction(&Session)))
            throw EOra(54);
        try {
            uint64_t affected = S.Sql->Run(p.Values);
            // The rows a query FOR UPDATE locked are held by the session's transaction.
            if (S.Sql->IsQuery() && S.Sql->LocksRows() && !Session.InTransaction &&
                !BeginTransaction(&Session, OCI_DEFAULT))
                throw EOra(54);
            // Outputs are written while Iteration still names this round, because it is also the
            // array element they belong to.
            if (std::vector<TOutput>* given = S.Sql->GivenBack())
                GiveOutputs(S, Session, *given, p.Iteration);
            if (!S.Sql->IsQuery())
                S.RowCount += static_cast<ub4>(affected);
        } catch (const EOra& e) {
            // Counts finished iterations, not rows. With RowOff 3 and a failure at iteration 7,
            // iterations 3 to 6 are done and the count becomes 4, even if they changed more rows
            // than that.
            if (!S.Sql->IsQuery() && !ddl)
                S.RowCount = p.Iteration - p.RowOff;
            // The server runs DDL as it parses it: its errors have their place.
            if (ddl)
                S.ParseErrorOffset = static_cast<ub2>(std::min<size_t>(e.Offset, 0xFFFF));
            // p refers to this same record, so whatever is needed from it has to be read before
            // the reset.
            S.Pending = TPending();
            return Fail(Errhp, e);
        }
        if (ddl && !EndTransaction(&Session, true))
            throw EOra(54);
        ++p.Iteration;
        // Without this reset GatherValues would see all slots filled and run the next iteration
        // with the old values.
        p.Slot = 0;
        p.Values.clear();
    }
    return OCI_SUCCESS;
}

// --- Defines

enum TValueKind { vNumber, vDate, vBytes, vText };

// Dates travel as text, so only the column's type tells a date from a string; numbers and bytes
// show in the value itself.
TValueKind KindOf(const TValue& V, ub2 ColumnType)
{
    if (V.Kind == TValue::vkInteger || V.Kind == TValue::vkReal)
        return vNumber;
    if (V.Kind == TValue::vkBlob)
        return vBytes;
    return ColumnType == dtDate ? vDate : vText;
}

// The same classification from the column type alone, for checking defines before there is a row
// to look at.
TValueKind KindOfColumn(ub2 ColumnType)
{
    switch (ColumnType) {
    case dtNumber: return vNumber;
    case dtDate: return vDate;
    case dtRaw: case dtLongRaw: case dtBlob: return vBytes;
    default: return vText;
    }
}

const char* KindName(TValueKind K)
{
    switch (K) {
    case vNumber: return "NUMBER";
    case vDate: return "DATE";
    case vBytes: return "BINARY";
    default: return "CHAR";
    }
}

// ORA-00932 for an external type a server does not convert that kind of value to; ORA-03001
// for one it would but the stand-in does not.
void CheckPair(TValueKind K, ub2 Type)
{
    // Character targets take every kind. Otherwise text converts to anything, while the remaining
    // kinds go only to their own: a number into a date buffer gives ORA-00932 with expected DATE,
    // got NUMBER.
    const char* expected = nullptr;
    switch (Type) {
    case SQLT_CHR: case SQLT_AFC: case SQLT_LNG:
        return;
    case SQLT_BIN: case SQLT_LBI:
        if (K == vBytes || K == vText)
            return;
        expected = "BINARY";
        break;
    case SQLT_INT: case SQLT_FLT:
        if (K == vNumber || K == vText)
            return;
        expected = "NUMBER";
        break;
    case SQLT_DAT:
        if (K == vDate)
            return;
        if (K == vText)
            return;
        expected = "DATE";
        break;
    default:
        throw EOra(3001);
    }
    throw EOra(932, {expected, KindName(K)});
}

double AsDouble(const TValue& V)
{
    TValue n = ToNumber(V);
    // Callers deal with NULL values beforehand, so a NULL from the conversion is reported as text
    // that is no number.
    if (n.IsNull())
        throw EOra(1722);
    return n.Kind == TValue::vkInteger ? static_cast<double>(n.Int) : n.Real;
}

// The bytes of V as a T, ORA-01455 when it does not fit.
template <typename T> std::string Fitted(int64_t V)
{
    // The range is checked before the cast, which would otherwise silently drop high bits: 200
    // into one signed byte raises ORA-01455 instead of becoming -56.
    if (V < std::numeric_limits<T>::min() || V > std::numeric_limits<T>::max())
        throw EOra(1455);
    T x = static_cast<T>(V);
    return std::string(reinterpret_cast<const char*>(&x), sizeof x);
}

std::string IntegerBytes(const TValue& V, sb4 Size)
{
    int64_t v = 0;
    TValue n = ToNumber(V);
    // Whole numbers keep their 64-bit value and skip the detour through double, which cannot hold
    // every integer beyond 2^53.
    if (n.Kind == TValue::vkInteger)
        v = n.Int;
    else {
        // Halves round away from zero: 2.5 gives 3 and -2.5 gives -3.
        double d = std::round(AsDouble(V));
        // The upper bound is exclusive because 2^63 is exact as a double but does not fit int64_t.
        // Written as a negated test, it also refuses NaN, for which both comparisons are false.
        if (!(d >= -9223372036854775808.0 && d < 9223372036854775808.0))
            throw EOra(1455);
        v = static_cast<int64_t>(d);
    }
    switch (Size) {
    case 1: return Fitted<int8_t>(v);
    case 2: return Fitted<int16_t>(v);
    case 4: return Fitted<int32_t>(v);
    case 8: return Fitted<int64_t>(v);
    default: throw EOra(3001);
    }
}

std::string FloatBytes(const TValue& V, sb4 Size)
{
    double d = AsDouble(V);
    std::string out(static_cast<size_t>(Size), '\0');
    if (Size == 4) {
        float f = static_cast<float>(d);
        memcpy(&out[0], &f, 4);
    } else if (Size == 8)
        memcpy(&out[0], &d, 8);
    else
        throw EOra(3001);
    return out;
}

int DaysIn(int Month, int Year)
{
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Century years are leap only when divisible by 400: February has 29 days in 2000 and 28 in
    // 1900. Month must already lie within 1 to 12, as it indexes the table.
    bool leap = (Year % 4 == 0 && Year % 100 != 0) || Year % 400 == 0;
    return Month == 2 && leap ? 29 : kDays[Month - 1];
}

// The seven bytes of OCI's DATE from the stored "YYYY-MM-DD HH:MM:SS".
std::string DateBytes(const std::string& Text)
{
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    // Year, month and day are enough; a missing time stays at the zeros set above and goes out as
    // midnight.
    if (sscanf(Text.c_str(), "%d-%d-%d %d:%d:%d", &y, &mo, &d, &h, &mi, &s) < 3)
        throw EOra(1858);
    std::string out(7, '\0');
    // Century and year of century are stored plus 100, the time fields plus 1. 1999-12-31 00:00:00
    // becomes the bytes 119, 199, 12, 31, 1, 1, 1.
    out[0] = static_cast<char>(y / 100 + 100);
    out[1] = static_cast<char>(y % 100 + 100);
    out[2] = static_cast<char>(mo);
    out[3] = static_cast<char>(d);
    out[4] = static_cast<char>(h + 1);
    out[5] = static_cast<char>(mi + 1);
    out[6] = static_cast<char>(s + 1);
    return out;
}

sword StatusWithInfo(void* Errhp, bool Truncated)
{
    if (!Truncated)
        return OCI_SUCCESS;
    // Truncation is a warning: the rows are delivered, and the record with ORA-01406 explains the
    // OCI_SUCCESS_WITH_INFO.
    AddRecord(Errhp, 1406);
    return OCI_SUCCESS_WITH_INFO;
}

bool IsLobType(ub2 Type)
{
    return Type == SQLT_CLOB || Type == SQLT_BLOB;
}

// What a server names a column's type in ORA-00932 about a LOB define.
const char* LobKindName(ub2 ColumnType)
{
    switch (ColumnType) {
    case dtClob: return "CLOB";
    case dtBlob: return "BLOB";
    default: return KindName(KindOfColumn(ColumnType));
    }
}

// What a server calls the kind of value a define of Type asks for.
const char* ExternalKindName(ub2 Type)
{
    switch (Type) {
    case SQLT_CHR: case SQLT_AFC: case SQLT_LNG: return "CHAR";
    case SQLT_BIN: case SQLT_LBI: return "BINARY";
    case SQLT_INT: case SQLT_FLT: return "NUMBER";
    case SQLT_DAT: return "DATE";
    case SQLT_CLOB: return "CLOB";
    case SQLT_BLOB: return "BLOB";
    default: throw EOra(3001);
    }
}

// Runs before a fetch reads its first row, so a define with a bad position or type is refused
// without using up a row. Deliver and DeliverPiece index the row by Position - 1 on the strength
// of this check.
void CheckDefines(const TStmt& S)
{
    const std::vector<TColumnDesc>& cols = S.Sql->Columns();
    for (const TDefine* d : S.Defines) {
        if (d->Position == 0 || d->Position > cols.size())
            throw EOra(1007);
        ub2 column = cols[d->Position - 1].Type;
        // A cursor column goes only into statement handles, and into them only a cursor
        // (the server's own spelling of the type).
        if (column == dtCursor || d->Type == SQLT_RSET) {
            if (column != dtCursor)
                throw EOra(932, {"CURSER", LobKindName(column)});
            if (d->Type != SQLT_RSET)
                throw EOra(932, {ExternalKindName(d->Type), "CURSER"});
            if (d->Dynamic())
                throw EOra(3001);
            continue;
        }
        if (IsLobType(d->Type)) {
            if (column != d->Type)
                throw EOra(932, {d->Type == SQLT_CLOB ? "CLOB" : "BLOB", LobKindName(column)});
            continue;
        }
        CheckPair(KindOfColumn(column), d->Type);
    }
}

const TColumnDesc& ColumnOf(const TStmt& S, const TDefine& D)
{
    return S.Sql->Columns()[D.Position - 1];
}

// The cursor of row I's cursor column becomes the statement of the handle at element I of
// the define, as a block's opened cursor becomes its bind's (GiveCursor).
void GiveNested(TStmt& S, const TDefine& D, ub4 I)
{
    void* handle = nullptr;
    if (D.Value)
        memcpy(&handle, static_cast<const char*>(D.Value) + size_t(I) * sizeof(void*), sizeof handle);
    auto* target = As<TStmt>(handle, OCI_HTYPE_STMT);
    // Walks up through the parents. Preparing the fetching statement, or one it came from, would
    // drop the cursor that is delivering this row.
    for (TStmt* s = &S; s && target; s = s->NestedOf)
        if (s == target)
            target = nullptr; // the statement fetching, or a cursor it came from
    if (!target)
        throw EOra(1001);
    std::string text;
    // The nested query is opened before the target is touched, so a failure here leaves the
    // client's handle with its former statement.
    std::unique_ptr<TSqlStatement> cursor = S.Sql->NestedCursor(D.Position - 1, text);
    if (!cursor)
        throw EOra(1001);
    // Preparing also takes the target out of its former parent's list. When the same handle is
    // filled again for the next row, it therefore appears in Nested once, and NestedOf has to be
    // set after this call.
    PrepareStatement(*target, text);
    target->Sql = std::move(cursor);
    target->CompiledFor = S.CompiledFor;
    target->CompiledDb = S.CompiledDb;
    target->Described = true;
    target->Executed = true;
    target->Cursor = TStmt::csOpen;
    target->NestedOf = &S;
    target->CursorNumber = NextCursorNumber();
    S.Nested.push_back(target);
    SetElement(D.Ind, D.Rlen, D.Rcode, I, 0, static_cast<ub2>(sizeof(void*)), 0);
}

// The bytes V goes out as into Type: the row's own text where it needs no conversion,
// else the conversion, made into Made.
const std::string& ExternalBytes(const TValue& V, ub2 ColumnType, ub2 Type, sb4 Size, std::string& Made)
{
    // The result refers either to V or to Made, so both must outlive its use. Dates are left out
    // of the shortcut because their stored text is not in the session's date format.
    if ((Type == SQLT_CHR || Type == SQLT_LNG) && V.Kind == TValue::vkText && ColumnType != dtDate)
        return V.Bytes;
    Made = ValueToExternal(V, ColumnType, Type, Size);
    return Made;
}

// Writes one value of row I into a define's buffers; true when it was cut to fit.
bool Deliver(TStmt& S, const TDefine& D, ub4 I, const TValue& V)
{
    if (D.Type == SQLT_RSET) {
        GiveNested(S, D, I);
        return false;
    }
    // Raises ORA-01405 when the define has no indicator. For a LOB the code goes on after this, so
    // that FillLocator sees the NULL as well.
    if (V.IsNull())
        SetNull(D.Ind, D.Rlen, D.Rcode, I);
    if (IsLobType(D.Type)) {
        // An array of locator addresses, one pointer apart; a NULL leaves its locator unset.
        TStoredAt at;
        // With a known storage place the locator can write back to the row; otherwise it gets the
        // value alone.
        bool stored = S.Sql->StoredAt(D.Position - 1, at);
        FillLocator(D.Value ? static_cast<char*>(D.Value) + size_t(I) * sizeof(void*) : nullptr,
                    V, ColumnOf(S, D).Type, stored ? &at : nullptr, S.CompiledFor);
        if (!V.IsNull())
            SetElement(D.Ind, D.Rlen, D.Rcode, I, 0, static_cast<ub2>(sizeof(void*)), 0);
        return false;
    }
    if (V.IsNull())
        return false;
    std::string made;
    const std::string& bytes = ExternalBytes(V, ColumnOf(S, D).Type, D.Type, D.ValueSize, made);
    // The define's size is both the room for one value and the distance between rows: with size
    // 10, row 3 starts at byte 30.
    size_t room = D.ValueSize > 0 ? static_cast<size_t>(D.ValueSize) : 0;
    bool cut = bytes.size() > room;
    size_t n = cut ? room : bytes.size();
    if (D.Value && n)
        memcpy(static_cast<char*>(D.Value) + size_t(I) * room, bytes.data(), n);
    // For a cut value the indicator holds the full length and the length field what was copied: 12
    // bytes into 10 give indicator 12, length 10 and return code 1406. A full length above 32767
    // does not fit the indicator and is given as -2.
    SetElement(D.Ind, D.Rlen, D.Rcode, I,
               cut ? static_cast<sb2>(bytes.size() > 32767 ? -2 : bytes.size()) : 0,
               static_cast<ub2>(n), cut ? 1406 : 0);
    return cut;
}

// One piece of a dynamically fetched value; OCI_NEED_DATA while the value goes on.
sword DeliverPiece(TStmt& S, TDefine& D)
{
    TPending& p = S.Pending;
    const TValue& v = S.Row[D.Position - 1];
    // The first visit only prepares the bytes and asks for a buffer; copying starts on the next
    // call, when the caller has supplied one.
    if (!p.Started) {
        p.Null = v.IsNull();
        p.Bytes.clear();
        p.Held = nullptr;
        if (!p.Null) {
            // Size 0 means no fixed width, so character data is not blank-padded here. Integer and
            // float targets need a size and end in ORA-03001.
            const std::string& bytes = ExternalBytes(v, ColumnOf(S, D).Type, D.Type, 0, p.Bytes);
            // When the row's own text can be used, only its address is kept, which spares copying
            // a long value. It stays valid because HaveRow keeps FetchRows from reading another
            // row until all defines are served.
            if (&bytes != &p.Bytes)
                p.Held = &bytes;
        }
        p.Sent = 0;
        return AskFirstPiece(p, &D);
    }
    TPieceGiven g;
    if (!TakePiece(p, g))
        return OCI_NEED_DATA;
    sb2* ind = AtIteration<sb2>(g.Ind, p.Row);
    ub2* rcode = AtIteration<ub2>(g.Rcode, p.Row);
    if (p.Null) {
        if (!ind)
            throw EOra(1405);
        *ind = -1;
        if (g.Alen)
            *g.Alen = 0;
        if (rcode)
            *rcode = 1405;
    } else {
        const std::string& bytes = p.Held ? *p.Held : p.Bytes;
        size_t room = g.Alen ? *g.Alen : 0;
        size_t n = std::min(room, bytes.size() - p.Sent);
        if (g.Buf && n)
            memcpy(g.Buf, bytes.data() + p.Sent, n);
        // The caller's length is room on the way in and bytes delivered on the way out. A 25-byte
        // value fetched into 10-byte buffers arrives as 10, 10 and 5.
        if (g.Alen)
            *g.Alen = static_cast<ub4>(n);
        if (ind)
            *ind = 0;
        if (rcode)
            *rcode = 0;
        p.Sent += n;
        ++p.Pieces;
        // Success is returned together with the last bytes: 20 bytes into buffers of 10 end at the
        // second piece, with no empty third one.
        if (p.Sent < bytes.size())
            return OCI_NEED_DATA;
    }
    p.Started = false;
    p.Handle = nullptr;
    p.Held = nullptr;
    p.Bytes.clear();
    return OCI_SUCCESS;
}

// Delivers the rows of the pending fetch.
sword FetchRows(TStmt& S, void* Errhp)
{
    // Row, HaveRow and Define together mark the exact place of an interruption. On resuming, the
    // current row is not read again and defines already served are skipped.
    TPending& p = S.Pending;
    while (p.Row < p.NRows) {
        if (!p.HaveRow) {
            bool more = false;
            try {
                // The engine finds some errors only while producing a row; they end the cursor,
                // and the next fetch is then out of sequence.
                more = S.Sql->Next(S.Row);
            } catch (const EOra& e) {
                S.Cursor = TStmt::csEnded;
                S.Pending = TPending();
                return Fail(Errhp, e);
            }
            if (!more) {
                S.Cursor = TStmt::csEnded;
                break;
            }
            p.HaveRow = true;
            p.Define = 0;
        }
        // DefineOf keeps this list sorted by position, so columns are delivered from left to right
        // whatever order the client defined them in.
        while (p.Define < S.Defines.size()) {
            TDefine* d = S.Defines[p.Define];
            if (d->Dynamic()) {
                if (DeliverPiece(S, *d) == OCI_NEED_DATA)
                    return OCI_NEED_DATA;
            } else if (Deliver(S, *d, p.Row, S.Row[d->Position - 1]))
                p.Truncated = true;
            ++p.Define;
        }
        p.HaveRow = false;
        ++p.Row;
        // Counts over all fetches since the execute, not just this one.
        ++S.RowCount;
    }
    // Copied out because both paths below reset the record it lives in.
    bool truncated = p.Truncated;
    // Fewer rows than asked for is OCI_NO_DATA even if some arrived: with 7 rows left and 10 asked
    // for, 7 are in the buffers and the row count has grown by 7.
    if (p.Row < p.NRows) {
        S.Pending = TPending();
        AddRecord(Errhp, 1403);
        return OCI_NO_DATA;
    }
    // An exact fetch must also prove that nothing follows, so one more row is tried. If there is
    // one, ORA-01422 is raised, although the requested rows are already in the caller's buffers.
    if (p.Exact) {
        S.Pending = TPending();
        std::vector<TValue> extra;
        if (S.Cursor == TStmt::csOpen && S.Sql->Next(extra)) {
            S.Sql->Close();
            S.Cursor = TStmt::csEnded;
            throw EOra(1422);
        }
    }
    S.Pending = TPending();
    return StatusWithInfo(Errhp, truncated);
}

// Goes on with the pending execute: its iterations, then the rows it fetches.
sword Continue(TStmt& S, TSession& Session, void* Errhp)
{
    TPending& p = S.Pending;
    // Mode and the row count are copied because Pending is replaced when the work changes from
    // binds to fetching.
    ub4 mode = p.Mode;
    sword st = OCI_SUCCESS;
    if (p.Kind == TPending::pkBinds) {
        st = RunIterations(S, Session, Errhp);
        if (st != OCI_SUCCESS)
            return st;
        if (S.Sql->IsQuery()) {
            S.Cursor = TStmt::csOpen;
            ub4 rows = p.NRows;
            S.Pending = TPending();
            // With no rows asked for, the execute ends here with an open cursor, and defines may
            // still be made before the first fetch.
            if (rows > 0) {
                CheckDefines(S);
                S.Pending.Kind = TPending::pkFetch;
                // Marks the fetch as part of the execute, so after OCI_NEED_DATA it is the execute
                // call that resumes it and not a fetch call.
                S.Pending.FromExecute = true;
                S.Pending.Mode = mode;
                S.Pending.NRows = rows;
                S.Pending.Exact = (mode & OCI_EXACT_FETCH) != 0;
            }
        } else
            S.Pending = TPending();
    }
    if (S.Pending.Kind == TPending::pkFetch) {
        st = FetchRows(S, Errhp);
        // OCI_NO_DATA does not return here: a query that ran out of rows still counts as
        // successful for the commit below.
        if (st == OCI_NEED_DATA || st == OCI_ERROR)
            return st;
    }
    if ((mode & OCI_COMMIT_ON_SUCCESS) && Session.InTransaction && !EndTransaction(&Session, true))
        throw EOra(54);
    return st;
}

} // namespace

// --- Entry points' work

void PrepareStatement(TStmt& S, const std::string& Text)
{
    // Binds and defines belong to the old text and are released with it, so handles the client
    // kept from before the prepare must not be used afterwards.
    DropCompiled(S);
    ReleaseAll(S.Binds);
    ReleaseAll(S.Defines);
    S.Text = Text;
    S.Prepared = true;
    S.StmtType = StatementTypeOf(Text);
    S.RowCount = 0;
    S.ParseErrorOffset = 0;
}

bool Resumes(const TStmt& S, bool Execute)
{
    // A pending call goes on only through the same kind of call that began it. When the other kind
    // arrives, its entry point throws the unfinished work away and starts anew.
    return S.Pending.Kind != TPending::pkNone && S.Pending.FromExecute == Execute;
}

sword ExecuteStatement(TStmt& S, TSession& Session, void* Errhp, ub4 Iters, ub4 RowOff, ub4 Mode)
{
    TReadTransaction reads(&Session);
    try {
        // A resumed execute ignores the new Iters, RowOff and Mode; those saved at the start stay
        // in force.
        if (Resumes(S, true))
            return Continue(S, Session, Errhp);
        S.Pending = TPending();
        if (!EnsureCompiled(S, Session, Errhp))
            return OCI_ERROR;
        S.Described = true;
        // Returns before the open cursor is closed or binds are checked, so describing needs no
        // binds.
        if (Mode & OCI_DESCRIBE_ONLY)
            return OCI_SUCCESS;
        bool query = S.Sql->IsQuery(), ddl = S.Sql->IsDdl();
        // Iters is a number of runs for DML but of rows to fetch for a query, where 0 simply opens
        // the cursor.
        if (!query && Iters == 0)
            throw EOra(24333);
        if (S.Cursor == TStmt::csOpen)
            S.Sql->Close();
        // From here on a failing check leaves the statement without an open cursor, even if the
        // previous execute had left one.
        S.Cursor = TStmt::csNone;
        EndNested(S);
        CheckBinds(S);
        if (query && Session.ReadOnly && S.Sql->LocksRows())
            throw EOra(1456);
        bool block = dynamic_cast<TBlockStatement*>(S.Sql.get()) != nullptr;
        for (const TBind* b : S.Binds)
            if (b->MaxArr > 0)
                throw EOra(block ? 3001 : 1484); // PL/SQL tables are not run here
        if (!query && !ddl && !block) {
            if (Session.ReadOnly && !S.Sql->ControlsTransaction())
                throw EOra(1456);
            // DML needs its transaction before the first run. Queries, DDL and blocks skip this:
            // DDL ends transactions itself, and a locking query starts one after it has run.
            if (!EnsureTransaction(&Session))
                throw EOra(54);
        }
        S.Executed = true;
        S.RowCount = 0;
        TPending& p = S.Pending;
        p.Kind = TPending::pkBinds;
        p.FromExecute = true;
        p.Mode = Mode;
        // Iters is the end of the range, not its length: DML with Iters 5 and RowOff 2 runs
        // iterations 2, 3 and 4. A query with Iters 5 runs once and then fetches 5 rows.
        p.Iters = query || ddl ? 1 : Iters;
        p.RowOff = query || ddl ? 0 : RowOff;
        p.Iteration = p.RowOff;
        p.NRows = query ? Iters : 0;
        return Continue(S, Session, Errhp);
    } catch (const EOra& e) {
        S.Pending = TPending();
        return Fail(Errhp, e);
    }
}

sword FetchStatement(TStmt& S, void* Errhp, ub4 NRows)
{
    // Once a cursor has delivered rows its statement holds its own read locks until it ends.
    TReadTransaction reads(S.RowCount == 0 ? As<TSession>(S.CompiledFor, OCI_HTYPE_SESSION)
                                           : nullptr);
    try {
        if (Resumes(S, false))
            return FetchRows(S, Errhp);
        S.Pending = TPending();
        // Never executed (ORA-24338) is told apart from executed with its cursor ended
        // (ORA-01002), so the order of these two tests matters.
        if (!S.Executed)
            throw EOra(24338);
        if (S.Cursor != TStmt::csOpen)
            throw EOra(1002);
        // Fetching zero rows cancels the cursor and ends the nested cursors that came from it.
        if (NRows == 0) {
            S.Sql->Close();
            S.Cursor = TStmt::csEnded;
            EndNested(S);
            return OCI_SUCCESS;
        }
        CheckDefines(S);
        S.Pending.Kind = TPending::pkFetch;
        S.Pending.NRows = NRows;
        return FetchRows(S, Errhp);
    } catch (const EOra& e) {
        S.Pending = TPending();
        return Fail(Errhp, e);
    }
}

std::string PlaceholderName(const std::string& Given)
{
    // ":emp" and "emp" both become EMP, the form the tokenizer gives an unquoted placeholder; a
    // name in double quotes keeps its case. BindFor compares these forms directly.
    std::string name = !Given.empty() && Given[0] == ':' ? Given.substr(1) : Given;
    return NormalName(name);
}

TBind* BindOf(TStmt& S, const std::string& Name, ub4 Position, void* Value, sb4 Size, ub2 Type,
              sb2* Ind, ub2* Alen, ub2* Rcode, ub4 MaxArr, ub4 Mode)
{
    TBind* b = nullptr;
    // Binding the same name and position again refills the existing handle, so a handle the client
    // holds stays valid and no second bind competes for the placeholder.
    for (TBind* x : S.Binds)
        if (x->Position == Position && x->Name == Name)
            b = x;
    if (!b) {
        b = new TBind(&S);
        b->Name = Name;
        b->Position = Position;
        Register(b);
        S.Binds.push_back(b);
    }
    // Only addresses are stored. The buffers are read at execute and may be written by a block, so
    // they must stay in place until then.
    b->Value = Value;
    b->ValueSize = Size;
    b->Type = Type;
    b->Ind = Ind;
    b->Alen = Alen;
    b->Rcode = Rcode;
    b->MaxArr = MaxArr;
    b->Mode = Mode;
    return b;
}

TDefine* DefineOf(TStmt& S, ub4 Position, void* Value, sb4 Size, ub2 Type, sb2* Ind, ub2* Rlen,
                  ub2* Rcode, ub4 Mode)
{
    // Finds the first define at or after Position, which is either the one to reuse or the place
    // where inserting a new one keeps the list sorted for FetchRows.
    auto at = std::find_if(S.Defines.begin(), S.Defines.end(),
                           [&](const TDefine* x) { return x->Position >= Position; });
    TDefine* d = at != S.Defines.end() && (*at)->Position == Position ? *at : nullptr;
    if (!d) {
        d = new TDefine(&S);
        d->Position = Position;
        Register(d);
        S.Defines.insert(at, d);
    }
    d->Value = Value;
    d->ValueSize = Size;
    d->Type = Type;
    d->Ind = Ind;
    d->Rlen = Rlen;
    d->Rcode = Rcode;
    d->Mode = Mode;
    return d;
}

sword ParamOf(TStmt& S, void* Errhp, ub4 Position, TParam*& Param)
{
    Param = nullptr;
    // Needs a compiled and described statement: an execute, also one that only describes, or a
    // cursor received from another statement.
    if (!S.Described || !S.Sql)
        return RaiseOra(Errhp, 24338);
    const std::vector<TColumnDesc>& cols = S.Sql->Columns();
    if (Position < 1 || Position > cols.size())
        return RaiseOra(Errhp, 24334);
    // Asking again for the same column gives the same handle, which lives until the compiled
    // statement is dropped.
    for (TParam* p : S.Params)
        if (p->Position == Position) {
            Param = p;
            return OCI_SUCCESS;
        }
    auto* p = new TParam(&S, cols[Position - 1]);
    p->Position = Position;
    Register(p);
    S.Params.push_back(p);
    Param = p;
    return OCI_SUCCESS;
}

ub2 DisplaySize(const TColumnDesc& C)
{
    switch (C.Type) {
    case dtNumber:
        if (C.Precision <= 0 || C.IsFloat()) // as many digits as the bare NUMBER holds
            return 40;
        // Two extra places hold the sign and the decimal point: NUMBER(7,2) takes 9. With a scale
        // above the precision the scale decides, so NUMBER(2,5) takes 7.
        if (C.Scale > 0)
            return static_cast<ub2>(std::max<int>(C.Precision, C.Scale) + 2);
        // One extra place for the sign, and a negative scale adds its zeros: NUMBER(5) takes 6 and
        // NUMBER(5,-2) takes 8.
        return static_cast<ub2>(C.Precision - C.Scale + 1);
    case dtDate:
        return 8;
    case dtRaw: case dtLongRaw: case dtBlob:
        // Each byte shows as two hex digits, so RAW(10) takes 20; the result is capped at what 16
        // bits hold.
        return static_cast<ub2>(std::min(C.Size * 2, 0xFFFF));
    default:
        return C.Size;
    }
}

sword GetPieceInfo(TStmt& S, void* Errhp, void** Handle, ub4* Type, ub1* InOut, ub4* Iteration,
                   ub4* Index, ub1* Piece)
{
    const TPending& p = S.Pending;
    // Answers only between an OCI_NEED_DATA and the end of that value; at other times it is a call
    // out of sequence.
    if (!p.Handle || !p.Started)
        return RaiseOra(Errhp, 1002);
    bool in = p.Kind == TPending::pkBinds;
    if (Handle)
        *Handle = p.Handle;
    if (Type)
        *Type = p.Handle->Type;
    if (InOut)
        *InOut = in ? OCI_PARAM_IN : OCI_PARAM_OUT;
    // Binds report the iteration being gathered, defines the row within the current fetch.
    if (Iteration)
        *Iteration = in ? p.Iteration : p.Row;
    if (Index)
        *Index = 0;
    if (Piece)
        *Piece = p.Pieces == 0 ? OCI_FIRST_PIECE : OCI_NEXT_PIECE;
    return OCI_SUCCESS;
}

sword SetPieceInfo(THandle& Handle, void* Errhp, const TPieceGiven& Given)
{
    auto* stmt = static_cast<TStmt*>(Handle.Parent);
    // Only the handle that was asked for may supply a piece. The piece is merely stored here; the
    // repeated execute or fetch takes it.
    if (!stmt || stmt->Pending.Handle != &Handle || !stmt->Pending.Started)
        return RaiseOra(Errhp, 1002);
    stmt->Pending.PieceGiven = Given;
    stmt->Pending.PieceGiven.Given = true;
    return OCI_SUCCESS;
}

void AbandonPieces(TServer* Server)
{
    for (THandle* h : LiveOfType(OCI_HTYPE_STMT)) {
        auto* s = static_cast<TStmt*>(h);
        THandle* session = s->CompiledFor;
        // The session may have been freed while the statement kept its pointer, so it must be
        // known to be live before its server is read.
        if (s->Pending.Kind != TPending::pkNone && IsLive(session) &&
            static_cast<TSession*>(session)->Server == Server)
            s->Pending = TPending();
    }
}

// --- Conversions

TValue ValueFromExternal(ub2 Type, const void* P, sb4 Len, bool Null)
{
    if (Null)
        return TValue::OfNull();
    const char* p = static_cast<const char*>(P);
    auto bytes = [&] { return std::string(p, static_cast<size_t>(Len)); };
    switch (Type) {
    case SQLT_CHR: case SQLT_AFC: case SQLT_LNG:
        if (!p || Len <= 0)
            return TValue::OfNull(); // every empty string is NULL
        // The type tag records how the value was bound; dtChar makes comparisons blank-padded, so
        // a fixed-width bind must not be tagged as VARCHAR2.
        return TValue::OfText(bytes(), Type == SQLT_AFC ? dtChar : Type == SQLT_LNG ? dtLong : dtVarchar2);
    case SQLT_BIN: case SQLT_LBI:
        if (!p || Len <= 0)
            return TValue::OfNull();
        return TValue::OfBlob(bytes(), Type == SQLT_BIN ? dtRaw : dtLongRaw);
    case SQLT_INT: {
        if (!p)
            return TValue::OfNull();
        int64_t v = 0;
        switch (Len) {
        case 1: v = static_cast<int8_t>(p[0]); break;
        // Copied with memcpy because a caller's array element need not be aligned for its type.
        case 2: { int16_t x; memcpy(&x, p, 2); v = x; break; }
        case 4: { int32_t x; memcpy(&x, p, 4); v = x; break; }
        case 8: memcpy(&v, p, 8); break;
        default: throw EOra(3001);
        }
        return TValue::OfInteger(v, dtNumber);
    }
    case SQLT_FLT: {
        if (!p)
            return TValue::OfNull();
        double d = 0;
        if (Len == 4) {
            float f;
            memcpy(&f, p, 4);
            d = f;
        } else if (Len == 8)
            memcpy(&d, p, 8);
        else
            throw EOra(3001);
        if (!std::isfinite(d))
            throw EOra(1722);
        // Whole values become integers as the engine expects: 3.0 is passed as 3 and 3.5 stays
        // real. The limit lies just below 2^63, so the cast cannot overflow.
        if (d == std::trunc(d) && std::fabs(d) < 9.2e18)
            return TValue::OfInteger(static_cast<int64_t>(d), dtNumber);
        return TValue::OfReal(d, dtNumber);
    }
    case SQLT_DAT: {
        if (!p)
            return TValue::OfNull();
        if (Len < 7)
            throw EOra(1858);
        const auto* b = reinterpret_cast<const unsigned char*>(p);
        // Undoes the offsets that DateBytes applies: bytes 119 and 199 give 19 * 100 + 99 = 1999,
        // and a stored hour of 1 means midnight.
        int year = (b[0] - 100) * 100 + (b[1] - 100);
        int month = b[2], day = b[3], hour = b[4] - 1, minute = b[5] - 1, second = b[6] - 1;
        if (b[0] < 100 || b[1] < 100 || b[1] > 199 || year < 1 || year > 9999)
            throw EOra(1841);
        // The month is checked before the day because DaysIn uses it as a table index.
        if (month < 1 || month > 12)
            throw EOra(1843);
        if (day < 1 || day > DaysIn(month, year))
            throw EOra(1847);
        if (hour < 0 || hour > 23)
            throw EOra(1850);
        if (minute < 0 || minute > 59)
            throw EOra(1851);
        if (second < 0 || second > 59)
            throw EOra(1852);
        char text[32];
        snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", year, month, day, hour,
                 minute, second);
        return TValue::OfText(text, dtDate);
    }
    default:
        throw EOra(3001);
    }
}

std::string ValueToExternal(const TValue& V, ub2 ColumnType, ub2 Type, sb4 Size)
{
    // Expects a value that is not NULL; Deliver, DeliverPiece and GiveOutputs handle NULL through
    // indicators before they convert.
    TValueKind kind = KindOf(V, ColumnType);
    CheckPair(kind, Type);
    switch (Type) {
    case SQLT_CHR: case SQLT_AFC: case SQLT_LNG: {
        std::string text = kind == vDate ? DateText(V.Bytes) : ToText(V);
        // Only fixed-width character targets are padded: "AB" for a size of 5 goes out with three
        // trailing blanks. Text longer than the size is returned whole, and the caller decides
        // whether to cut or refuse it.
        if (Type == SQLT_AFC && Size > 0 && text.size() < static_cast<size_t>(Size))
            text.append(static_cast<size_t>(Size) - text.size(), ' ');
        return text;
    }
    case SQLT_BIN: case SQLT_LBI:
        return V.Bytes;
    case SQLT_INT:
        return IntegerBytes(V, Size);
    case SQLT_FLT:
        return FloatBytes(V, Size);
    // CheckPair has already refused every other type, and for this one it lets through only dates
    // and text.
    default: // SQLT_DAT, from text in the session's format
        return DateBytes(kind == vDate ? V.Bytes : DateFromText(V.Bytes));
    }
}

} // namespace Standin
