// The statement handle: prepare, describe, execute and fetch, the piecewise transfer of long
// values, and the trace of bind and define values.
#include "oracle/OciLibWrapper.h"

#include "oracle/OciLibUtil.h"
#include "oracle/OciLibWrapperCall.h"

#include <algorithm>
#include <mutex>

using OciLibDetail::ErrOf;

namespace {

// Drives an OCI statement from prepare to the last fetched row. Once a statement is prepared,
// Execute and Fetch both go through RunLoop, which repeats the client call while it is still
// executing or wants another piece, and lets PieceStep move each piece between the client and its
// variable. Output pieces pass through a buffer, the statement's own or a shared one, that is held
// from the first such piece to the end of the call. Afterwards the row count sets FRowsProcessed
// and FEof, and the values are traced if a monitor is active.
constexpr ub2 kSelectStatement = 1;

// The piece buffer statements share unless they keep their own. It only grows; a larger
// size makes a new buffer, so a call that holds the old one keeps it to its end. One call
// at a time holds it: a call that finds it held (another thread, or a call made from a
// yield) gets a buffer of its own for that call.
struct TSharedPieceBuffer
{
    std::mutex Lock;
    std::shared_ptr<std::vector<char>> Buffer;
    int Users = 0;
    bool Held = false;
};

TSharedPieceBuffer& SharedPieceBuffer()
{
    static TSharedPieceBuffer shared;
    return shared;
}

std::shared_ptr<std::vector<char>> NewBuffer(int Size)
{
    // At least one byte, so that a size of 0 still gives a real buffer; a negative size cast to
    // size_t would ask for a huge one.
    return std::make_shared<std::vector<char>>(static_cast<size_t>(std::max(Size, 1)));
}

// Reads an attribute for the clean-up after a failure: no handler sees a failure here.
template <typename T> T QuietAttr(TOCIHandle* H, ub4 Attr)
{
    T value{};
    // A missing entry point just gives zero. The status is dropped, since raising here would
    // replace the error being handled.
    if (OCIAttrGet)
        OCIAttrGet(H->Handle(), H->HandleType(), &value, nullptr, Attr, ErrOf(H));
    return value;
}

} // namespace

// Decodes the seven-byte DATE format: century and year carry 100, hour, minute and second carry 1.
// The bytes 119, 199, 12, 31, 24, 60, 59 give 31 December 1999, 23:59:58. A first byte of 0 is
// taken as no date and gives 0.
TDateTime OCIDateToDateTime(const ub1* Date)
{
    if (Date[0] == 0)
        return 0;
    int year = (Date[0] - 100) * 100 + (Date[1] - 100);
    TDateTime day = EncodeDate(year, Date[2], Date[3]);
    // For 06:00 on 29 December 1899 the day is -1 and the time 0.25, so the result is -1.25 and
    // not -0.75.
    TDateTime time = EncodeTime(Date[4] - 1, Date[5] - 1, Date[6] - 1, 0);
    // Before 30 December 1899 the fraction still counts forward into the day.
    return day < 0 ? day - time : day + time;
}

// Reverse of OCIDateToDateTime; Date needs room for seven bytes. Milliseconds are dropped, as the
// format ends at seconds. The year 2024 becomes 120 and 124.
void DateTimeToOCIDate(TDateTime Value, ub1* Date)
{
    int year, month, day, hour, minute, second, msec;
    DecodeDate(Value, year, month, day);
    DecodeTime(Value, hour, minute, second, msec);
    Date[0] = static_cast<ub1>(year / 100 + 100);
    Date[1] = static_cast<ub1>(year % 100 + 100);
    Date[2] = static_cast<ub1>(month);
    Date[3] = static_cast<ub1>(day);
    Date[4] = static_cast<ub1>(hour + 1);
    Date[5] = static_cast<ub1>(minute + 1);
    Date[6] = static_cast<ub1>(second + 1);
}

std::string Blanks(int N)
{
    return N > 0 ? std::string(static_cast<size_t>(N), ' ') : std::string();
}

// What OCI asked for last and where it writes: the indicator and return code of every row
// of the call stay here until the interrupted call goes on.
struct TOCIStatement::TPieceState
{
    void* Handle = nullptr;
    TOCIVariable* Variable = nullptr;
    // The client gets the address of this field, so it must outlive the resumed call. Before that
    // call it holds the buffer size or the length of an input value; after an output piece, the
    // length written.
    ub4 Length = 0;
    ub4 Iteration = 0;
    ub4 Type = 0;
    ub1 Piece = OCI_ONE_PIECE;
    ub1 Direction = 0;
    const void* Data = nullptr;
    std::vector<sb2> Ind;
    std::vector<ub2> Rcode;
};

TOCIStatement::TOCIStatement(TOCIEnvironment* Env) : FPiece(std::make_unique<TPieceState>())
{
    SetOwner(Env);
    AllocHandle(Env, OCI_HTYPE_STMT);
}

// Wraps a cursor that the server has already opened: FIsRefCursor makes Describe skip its client
// call and Execute fetch instead of execute.
TOCIStatement::TOCIStatement(TOCIEnvironment* Env, void* CursorHandle)
    : FIsRefCursor(true), FPiece(std::make_unique<TPieceState>())
{
    SetOwner(Env);
    AdoptHandle(CursorHandle, OCI_HTYPE_STMT);
}

TOCIStatement::~TOCIStatement()
{
    // Variables that outlive the statement must not reach it later.
    std::vector<TOCIVariable*> variables = FVariables;
    // Walks a copy, because an Unbind that reaches RemoveVariable erases from FVariables, which
    // would invalidate the iterators of a loop over the list itself.
    for (TOCIVariable* v : variables) {
        try {
            v->Unbind();
        } catch (const Exception&) {
        }
    }
    FVariables.clear();
    FPieceVariables.clear();
    FreePieceBuffer();
    FreeHandle();
}

// --- Piece buffer

void TOCIStatement::SetPieceBuffOwn(bool Value)
{
    if (Value == FPieceBuffOwn)
        return;
    FreePieceBuffer();
    FPieceBuffOwn = Value;
}

void TOCIStatement::SetPieceBuffSize(int Value)
{
    if (Value == FPieceBuffSize)
        return;
    FreePieceBuffer();
    FPieceBuffSize = Value;
}

// Makes sure that a buffer of at least FPieceBuffSize exists, own or shared. A statement is
// counted in Users once, however often it comes here, which matches the single decrement in
// FreePieceBuffer.
void TOCIStatement::AllocPieceBuffer()
{
    if (FPieceBuffOwn) {
        if (!FOwnPieceBuffer || FOwnPieceBuffer->size() < static_cast<size_t>(FPieceBuffSize))
            FOwnPieceBuffer = NewBuffer(FPieceBuffSize);
        return;
    }
    TSharedPieceBuffer& shared = SharedPieceBuffer();
    std::lock_guard<std::mutex> lock(shared.Lock);
    if (!FHasSharedPieceBuffer) {
        ++shared.Users;
        FHasSharedPieceBuffer = true;
    }
    if (!shared.Buffer || shared.Buffer->size() < static_cast<size_t>(FPieceBuffSize))
        shared.Buffer = NewBuffer(FPieceBuffSize);
}

void TOCIStatement::FreePieceBuffer()
{
    FOwnPieceBuffer.reset();
    if (!FHasSharedPieceBuffer)
        return;
    FHasSharedPieceBuffer = false;
    TSharedPieceBuffer& shared = SharedPieceBuffer();
    std::lock_guard<std::mutex> lock(shared.Lock);
    if (--shared.Users <= 0) {
        shared.Users = 0;
        shared.Buffer.reset();
    }
}

// Chooses the buffer for the running call and keeps it in FCallBuffer. AllocPieceBuffer has to
// finish before the lock is taken here, as it locks the same mutex, which is not recursive. If
// another call holds the shared buffer, this one gets a private buffer that UnpinPieceBuffer
// drops.
void TOCIStatement::PinPieceBuffer()
{
    AllocPieceBuffer();
    if (FPieceBuffOwn) {
        FCallBuffer = FOwnPieceBuffer;
        return;
    }
    TSharedPieceBuffer& shared = SharedPieceBuffer();
    std::lock_guard<std::mutex> lock(shared.Lock);
    if (!shared.Held && shared.Buffer &&
        shared.Buffer->size() >= static_cast<size_t>(FPieceBuffSize)) {
        shared.Held = true;
        FCallHoldsShared = true;
        FCallBuffer = shared.Buffer;
    } else {
        FCallBuffer = NewBuffer(FPieceBuffSize);
    }
}

void TOCIStatement::UnpinPieceBuffer()
{
    // Only the call that set Held may clear it, otherwise a call with a private buffer would
    // release one that another call is still filling.
    if (FCallHoldsShared) {
        TSharedPieceBuffer& shared = SharedPieceBuffer();
        std::lock_guard<std::mutex> lock(shared.Lock);
        shared.Held = false;
        FCallHoldsShared = false;
    }
    FCallBuffer.reset();
}

// --- Variables

void TOCIStatement::AddVariable(TOCIVariable* Variable)
{
    if (std::find(FVariables.begin(), FVariables.end(), Variable) == FVariables.end())
        FVariables.push_back(Variable);
}

void TOCIStatement::RemoveVariable(TOCIVariable* Variable)
{
    FVariables.erase(std::remove(FVariables.begin(), FVariables.end(), Variable), FVariables.end());
}

void TOCIStatement::AddPieceVariable(TOCIVariable* Variable)
{
    if (std::find(FPieceVariables.begin(), FPieceVariables.end(), Variable) == FPieceVariables.end())
        FPieceVariables.push_back(Variable);
}

void TOCIStatement::RemovePieceVariable(TOCIVariable* Variable)
{
    FPieceVariables.erase(std::remove(FPieceVariables.begin(), FPieceVariables.end(), Variable),
                          FPieceVariables.end());
}

// Finds the variable whose handle the client names. Piecewise variables are searched first, then
// all of them, so that a known variable which is not piecewise gets its own error. It raises
// rather than returning null, so PieceStep uses the result unchecked.
TOCIVariable* TOCIStatement::FindPieceVariable(void* Handle)
{
    for (const auto* list : {&FPieceVariables, &FVariables})
        for (TOCIVariable* v : *list)
            if (v->Handle() == Handle) {
                if (!v->IsPiecewise())
                    RaiseLibraryError(OciMsg(oaeStmtPieceInvalidVar));
                return v;
            }
    RaiseLibraryError(OciMsg(oaeStmtPieceUnknownVar));
}

// --- Statement calls

void TOCIStatement::Prepare(const std::string& SQL)
{
    Trace(smStmt, "Prepare");
    Check("OCIStmtPrepare(" + SQL + ")",
          OCI_CALL(OCIStmtPrepare, static_cast<OCIStmt*>(FHandle), ErrOf(this),
                   reinterpret_cast<const OraText*>(SQL.c_str()), static_cast<ub4>(SQL.size()),
                   OCI_NTV_SYNTAX, OCI_DEFAULT));
}

ub2 TOCIStatement::StatementType()
{
    return GetAttrUB2(OCI_ATTR_STMT_TYPE);
}

void TOCIStatement::Describe(TOCIService* Service)
{
    Trace(smStmt, "Describe");
    // Set before the early return for cursors, since a later Fetch needs the service to yield and
    // to break off a failed call.
    FService = Service;
    Service->ReapplyNonBlocking();
    // A cursor the server opened is described already.
    if (FIsRefCursor)
        return;
    sword status;
    do {
        status = OCI_CALL(OCIStmtExecute, static_cast<OCISvcCtx*>(Service->Handle()),
                          static_cast<OCIStmt*>(FHandle), ErrOf(this), 0, 0, nullptr, nullptr,
                          OCI_DESCRIBE_ONLY);
        if (status == OCI_STILL_EXECUTING)
            Service->Yield();
        else
            Check("OCIStmtExecute",
                  status == OCI_NEED_DATA || status == OCI_NO_DATA ? OCI_SUCCESS : status);
    } while (status == OCI_NEED_DATA || status == OCI_STILL_EXECUTING);
}

// Repeats Call until the client neither wants a piece nor is still executing. Check sees each
// finished status first; then PieceStep stores the piece just written and prepares the next,
// because after OCI_NEED_DATA the client expects the piece details before the same call is made
// again.
template <typename TCall> void TOCIStatement::RunLoop(const char* CheckName, bool Exact, TCall&& Call)
{
    // Its destructor gives the call buffer back on the normal path and on an exception alike;
    // otherwise the shared buffer would stay held and later calls would need private ones.
    struct TUnpin
    {
        TOCIStatement* Statement;
        ~TUnpin() { Statement->UnpinPieceBuffer(); }
    } unpin{this};
    try {
        sword status;
        do {
            status = Call();
            if (status == OCI_STILL_EXECUTING) {
                if (FService)
                    FService->Yield();
                // In a do-while loop this jumps to the condition, which holds for this status, so
                // the call is repeated without a PieceStep.
                continue;
            }
            if (status == OCI_SUCCESS_WITH_INFO) {
                // The warning is kept; the last piece is stored all the same.
                Check(CheckName, status);
            } else if (status != OCI_SUCCESS && status != OCI_NEED_DATA && status != OCI_NO_DATA) {
                Check(CheckName, status);
            } else {
                // Running out of rows counts as success, except for an exact fetch, where the
                // status goes to Check as it is.
                Check(CheckName, status == OCI_NO_DATA && Exact ? status : OCI_SUCCESS);
            }
            PieceStep(status);
        } while (status == OCI_NEED_DATA || status == OCI_STILL_EXECUTING);
    } catch (EOCINativeError& e) {
        if (OCIClientVersion() >= ociVersion81)
            e.SetParseErrorOffset(QuietAttr<ub2>(this, OCI_ATTR_PARSE_ERROR_OFFSET));
        throw;
    }
}

void TOCIStatement::Execute(TOCIService* Service, int Rows, int Offset, bool Exact, bool Commit)
{
    if (Rows < 1) {
        Rows = 1;
        Offset = 0;
    }
    if (Offset < 0)
        Offset = 0;
    if (MonitorActive())
        Trace(smStmt, Rows > 1 || Offset > 0 ? "Execute [ARows = " + IntToStr(Rows) +
                                                   "], [AOffset = " + IntToStr(Offset) + "]"
                                             : std::string("Execute"));
    FService = Service;
    Service->ReapplyNonBlocking();
    // Input values are traced before the call, because an in-out variable may hold something else
    // afterwards.
    TraceBinds(true);
    FRowsProcessed = 0;
    FFinished = false;
    InitPieceFetch(Rows + Offset);
    if (TOCIError* err = ErrorHandle())
        err->ClearWarning();
    ub4 mode = (Commit ? OCI_COMMIT_ON_SUCCESS : OCI_DEFAULT) | (Exact ? OCI_EXACT_FETCH : 0);
    auto* stmt = static_cast<OCIStmt*>(FHandle);
    try {
        if (FIsRefCursor)
            RunLoop("OCIStmtFetch", Exact, [&] {
                return OCI_CALL(OCIStmtFetch, stmt, ErrOf(this), static_cast<ub4>(Rows),
                                OCI_FETCH_NEXT, OCI_DEFAULT);
            });
        else
            RunLoop("OCIStmtExecute", Exact, [&] {
                return OCI_CALL(OCIStmtExecute, static_cast<OCISvcCtx*>(Service->Handle()), stmt,
                                ErrOf(this), static_cast<ub4>(Rows), static_cast<ub4>(Offset),
                                nullptr, nullptr, mode);
            });
    } catch (...) {
        // Rows before a failing one are done: the recovery goes on after them.
        FRowsProcessed = static_cast<int>(QuietAttr<ub4>(this, OCI_ATTR_ROW_COUNT));
        // A call given up between pieces is still open on the connection; Break and Reset end it
        // so that another call can start. The row count is read before that.
        if (HasPieceVariables()) {
            Service->Break(false);
            Service->Reset(false);
        }
        throw;
    }
    FRowsProcessed = static_cast<int>(GetAttrUB4(OCI_ATTR_ROW_COUNT));
    // A query that asks for 50 rows and gets 30 has reached its end. One that gets all 50 is not
    // marked, even if no row is left; the next fetch then finds 0.
    FEof = (FIsRefCursor || StatementType() == kSelectStatement) && FRowsProcessed != Rows;
    TraceBinds(false);
    TraceDefines(FRowsProcessed);
    if (FEof) {
        Trace(smStmt, "EOF");
        FFinished = true;
    }
}

void TOCIStatement::Fetch(int Rows)
{
    Fetch(Rows, OCI_FETCH_NEXT);
}

void TOCIStatement::Fetch(int Rows, ub2 Orientation)
{
    Trace(smStmt, "Fetch");
    // The row count grows over the life of the cursor, so the rows of one fetch are the
    // difference: 100 before and 130 after give 30.
    const ub4 before = GetAttrUB4(OCI_ATTR_ROW_COUNT);
    InitPieceFetch(Rows);
    if (TOCIError* err = ErrorHandle())
        err->ClearWarning();
    auto* stmt = static_cast<OCIStmt*>(FHandle);
    try {
        RunLoop("OCIStmtFetch", false, [&] {
            return OCI_CALL(OCIStmtFetch, stmt, ErrOf(this), static_cast<ub4>(Rows), Orientation,
                            OCI_DEFAULT);
        });
    } catch (...) {
        if (HasPieceVariables() && FService) {
            FService->Break(false);
            FService->Reset(false);
        }
        throw;
    }
    FRowsProcessed = static_cast<int>(GetAttrUB4(OCI_ATTR_ROW_COUNT) - before);
    FEof = FRowsProcessed != Rows;
    TraceDefines(FRowsProcessed);
    if (FEof) {
        Trace(smStmt, "EOF");
        FFinished = true;
    }
}

void TOCIStatement::Cancel()
{
    Trace(smStmt, "Cancel");
    // A fetch of 0 rows tells OCI to cancel the cursor.
    Check("OCIStmtFetch", OCI_CALL(OCIStmtFetch, static_cast<OCIStmt*>(FHandle), ErrOf(this), 0,
                                   OCI_FETCH_NEXT, OCI_DEFAULT));
    FFinished = true;
}

// --- Pieces

void TOCIStatement::InitPieceFetch(int Rows)
{
    if (HasPieceVariables())
        Trace(smStmt, "Init pieced fetch");
    *FPiece = TPieceState();
    FPiece->Ind.assign(static_cast<size_t>(std::max(Rows, 1)), 0);
    FPiece->Rcode.assign(FPiece->Ind.size(), 0);
}

// Runs after each finished client call. It first stores the output piece that call has written,
// then, if more data is wanted, asks which variable and row come next and registers the memory for
// it. With a 40-byte buffer, a 100-byte value can arrive as 40, 40 and 20 bytes.
void TOCIStatement::PieceStep(sword Status)
{
    TPieceState& s = *FPiece;
    if (!s.Variable && Status != OCI_NEED_DATA)
        return;
    Trace(smStmt, "Fetch piece");
    if (s.Variable && s.Direction != OCI_PARAM_IN) {
        // The piece OCI has just written; a first piece starts the value afresh, unchanged
        // (trimming is for whole values, not for the end of a piece).
        const int it = static_cast<int>(s.Iteration);
        const char* buffer = FCallBuffer->data();
        if (s.Piece == OCI_NEXT_PIECE || s.Piece == OCI_LAST_PIECE) {
            s.Variable->AppendPiece(it, buffer, s.Length);
        } else {
            // Emptied first, so that the new value is not appended to one from an earlier fetch.
            // An indicator of -1 means null, and then nothing is appended.
            s.Variable->SetData(it, nullptr, dkNative);
            if (s.Ind[s.Iteration] != -1)
                s.Variable->AppendPiece(it, buffer, s.Length);
        }
    }
    if (Status != OCI_NEED_DATA) {
        s.Variable = nullptr;
        return;
    }
    void* handle = nullptr;
    ub4 type = 0, iteration = 0, index = 0;
    ub1 direction = 0, piece = 0;
    Check("OCIStmtGetPieceInfo",
          OCI_CALL(OCIStmtGetPieceInfo, static_cast<OCIStmt*>(FHandle), ErrOf(this), &handle,
                   &type, &direction, &iteration, &index, &piece));
    if (handle != s.Handle) {
        s.Variable = FindPieceVariable(handle);
        s.Handle = handle;
        std::fill(s.Rcode.begin(), s.Rcode.end(), 0);
    }
    if (iteration >= s.Ind.size()) {
        s.Ind.resize(iteration + 1, 0);
        s.Rcode.resize(iteration + 1, 0);
    }
    if (iteration != s.Iteration) {
        s.Rcode[iteration] = 0;
        s.Iteration = iteration;
    }
    // Clients from 8.1.6 on add the iteration to the addresses themselves; both ways the
    // client writes element `iteration`.
    const size_t at = OCIClientVersion() > ociVersion816 ? 0 : iteration;
    sb2* ind = &s.Ind[at];
    ub2* rcode = &s.Rcode[at];
    s.Type = type;
    s.Direction = direction;
    OCIError* err = ErrOf(this);
    sword status;
    // An input value is handed over whole, as one last piece straight from the variable's memory,
    // without the piece buffer. When GetDataAddress returns false, the indicator becomes -1 for
    // null.
    if (direction == OCI_PARAM_IN) {
        void* address = nullptr;
        ub4 length = 0;
        s.Ind[iteration] =
            s.Variable->GetDataAddress(static_cast<int>(iteration), address, length) ? 0 : -1;
        s.Data = address;
        s.Length = length;
        s.Piece = OCI_LAST_PIECE;
        status = OCI_CALL(OCIStmtSetPieceInfo, handle, type, err, address, &s.Length,
                          OCI_LAST_PIECE, ind, rcode);
    } else {
        // Pinned at the first output piece, so a call without any never holds the shared buffer;
        // RunLoop releases it at the end.
        if (!FCallBuffer)
            PinPieceBuffer();
        s.Piece = piece;
        s.Length = static_cast<ub4>(FPieceBuffSize);
        status = OCI_CALL(OCIStmtSetPieceInfo, handle, type, err, FCallBuffer->data(), &s.Length,
                          piece, ind, rcode);
    }
    Check("OCIStmtSetPieceInfo", status);
}

// --- Trace

void TOCIStatement::TraceBinds(bool Input)
{
    if (!MonitorActive())
        return;
    int number = 0;
    for (TOCIVariable* v : FVariables) {
        TOCIVarType kind = v->VarType();
        // In-out variables pass both tests, so they appear twice: with the value sent and with the
        // value that came back.
        bool wanted = Input ? (kind == odIn || kind == odInOut)
                            : (kind == odOut || kind == odInOut || kind == odRet);
        if (!wanted)
            continue;
        const std::string& name = v->DisplayName().empty() ? v->Name() : v->DisplayName();
        Trace(smDataIn, Format("Param: %d, Name: %s, Mode: %s, Type: %s, Size: %d, Data(0): %s",
                               ++number, name.c_str(), OCIVarTypeName(kind),
                               OCIVarDataTypeName(v->DataType()), static_cast<int>(v->DataSize()),
                               v->ValueAsText(0).c_str()));
        for (int i = 1; i < v->ArrayLen(); ++i)
            Trace(smDataIn, Format("    Data(%d): %s", i, v->ValueAsText(i).c_str()));
    }
}

// Writes the fetched rows one by one across the define variables. A variable with fewer elements
// than Rows is left out of the later rows, and the column numbers there count only those shown.
void TOCIStatement::TraceDefines(int Rows)
{
    if (!MonitorActive())
        return;
    std::vector<TOCIVariable*> defines;
    for (TOCIVariable* v : FVariables)
        if (v->VarType() == odDefine)
            defines.push_back(v);
    if (defines.empty())
        return;
    for (int r = 0; r < Rows; ++r) {
        Trace(smDataOut, Format("Blocks row %d", r));
        int number = 0;
        for (TOCIVariable* v : defines) {
            if (r >= v->ArrayLen())
                continue;
            const std::string& name = v->DisplayName().empty() ? v->Name() : v->DisplayName();
            Trace(smDataOut, Format("Column: %d, Name: %s, Type: %s, Size: %d, Data: %s",
                                    ++number, name.c_str(), OCIVarDataTypeName(v->DataType()),
                                    static_cast<int>(v->DataSize()), v->ValueAsText(r).c_str()));
        }
    }
}
