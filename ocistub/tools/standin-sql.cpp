// standin-sql: runs a SQL script against a stand-in database, in the manner of SQL*Plus.
//
//   standin-sql USER/PASSWORD@ALIAS FILE   runs FILE (code page 932); exit 0, 1 at the first
//                                          failing statement (rolled back), 2 for bad usage,
//                                          an unreadable file or a failed login
//   standin-sql --create ALIAS             makes the alias's database (holding SYSTEM/MANAGER)
//                                          unless there is one
//
// It talks to whichever "oci.dll" the DLL search path finds, through the OCI entry points alone,
// so what it prints is what any client of that library would get. Query rows go to standard
// output, one line a row, the values separated by a TAB; everything else to standard error.
#include "StandinControl.h"
#include "StandinScript.h"
#include "StandinSql.h"
#include "framework/Handles.h"
#include "oracle/OciIntf.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <climits>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// OCI_ATTR_STMT_TYPE of a query.
constexpr ub2 kStmtSelect = 1;

// The alias names no database (yet).
constexpr sb4 kNoSuchDatabase = 12514;

// The exit codes.
constexpr int kFailedStatement = 1;
// Also the exit code when a CONNECT inside the script is malformed or cannot log on, even if
// earlier statements of the script have run.
constexpr int kBadStart = 2;

// Thrown to end the program from any depth. Unwinding frees the handles and logs off, then main
// prints Message with a line feed and returns ExitCode.
struct TFailure
{
    int ExitCode;
    std::string Message;
};

// The one list of required entry points. It is expanded twice in TClient, once to declare a
// pointer per name and once to look it up, so a new OCI call needs its name added here and a
// function type T plus that name.
#define RUNNER_ENTRIES(X)                                                                         \
    X(OCIEnvCreate) X(OCIHandleAlloc) X(OCIHandleFree) X(OCIAttrSet) X(OCIAttrGet) X(OCIErrorGet) \
    X(OCIServerAttach) X(OCIServerDetach) X(OCISessionBegin) X(OCISessionEnd) X(OCITransCommit)  \
    X(OCITransRollback) X(OCIStmtPrepare) X(OCIStmtExecute) X(OCIStmtFetch) X(OCIParamGet)       \
    X(OCIDefineByPos) X(OCIStmtGetPieceInfo) X(OCIStmtSetPieceInfo)

// The client library and the entry points this program calls.
struct TClient
{
    // The entry pointers below lead into this module, so they hold good only while it stays
    // loaded.
    TModuleHandle Library;
#define RUNNER_MEMBER(name) T##name name = nullptr;
    RUNNER_ENTRIES(RUNNER_MEMBER)
#undef RUNNER_MEMBER
    TStandinControl Control = nullptr;

    // Must run before any other use of the client, since until then the pointers are null. A
    // missing OCI entry point ends the program here with exit code 2, but a missing StandinControl
    // just leaves Control null, so a script can run without it and only --create insists on it.
    void Load()
    {
        Library.Reset(LoadLibraryA("oci.dll"));
        if (!Library)
            throw TFailure{kBadStart, "cannot load oci.dll from the DLL search path (error " +
                                          std::to_string(GetLastError()) + ")"};
#define RUNNER_BIND(name) name = reinterpret_cast<T##name>(Entry(#name));
        RUNNER_ENTRIES(RUNNER_BIND)
#undef RUNNER_BIND
        Control = reinterpret_cast<TStandinControl>(
            reinterpret_cast<void*>(GetProcAddress(Library.Get(), "StandinControl")));
    }

private:
    void* Entry(const char* Name)
    {
        auto p = reinterpret_cast<void*>(GetProcAddress(Library.Get(), Name));
        if (!p)
            throw TFailure{kBadStart, std::string("oci.dll has no entry point ") + Name};
        return p;
    }
};

// Shared by all the code below. THandleHolder frees through it, so holders must be gone before
// this object is destroyed; those in this program are locals or members of locals.
TClient Oci;

// A handle allocated from the environment, freed with its owner's scope.
struct THandleHolder
{
    // Null means nothing is held. OCIHandleFree needs the matching Type, so whoever fills Handle
    // must set Type as well.
    void* Handle = nullptr;
    ub4 Type = 0;
    THandleHolder() = default;
    // Not copyable, because two holders of one handle would both free it.
    THandleHolder(const THandleHolder&) = delete;
    THandleHolder& operator=(const THandleHolder&) = delete;
    ~THandleHolder() { Free(); }
    // May be called repeatedly: the handle is cleared after the first call, and an empty holder
    // never touches the client library.
    void Free()
    {
        if (Handle)
            Oci.OCIHandleFree(Handle, Type);
        Handle = nullptr;
    }
};

// OCI_NO_DATA and OCI_NEED_DATA count as failures here, so the fetch loop has to deal with both
// before it hands a status to Check.
bool Succeeded(sword Status) { return Status == OCI_SUCCESS || Status == OCI_SUCCESS_WITH_INFO; }

// Env should be empty on entry, since a handle already in it is overwritten without being freed.
// No error handle exists at this point, so the message carries no ORA text.
void NewEnvironment(THandleHolder& Env)
{
    OCIEnv* env = nullptr;
    if (!Succeeded(Oci.OCIEnvCreate(&env, OCI_DEFAULT, nullptr, nullptr, nullptr, nullptr, 0, nullptr)))
        throw TFailure{kBadStart, "cannot create an OCI environment"};
    Env.Handle = env;
    Env.Type = OCI_HTYPE_ENV;
}

// The first record of an error handle, "ORA-nnnnn: text" without its line feed, and its code.
std::string ErrorText(void* Err, sword Status, sb4* Code = nullptr)
{
    OraText text[4096] = {};
    sb4 code = 0;
    // The caller's code starts at 0, so a failure that left no error record cannot be taken for a
    // particular ORA error.
    if (Code)
        *Code = 0;
    if (Err && Oci.OCIErrorGet(Err, 1, nullptr, Code ? Code : &code, text, sizeof text, OCI_HTYPE_ERROR) ==
                   OCI_SUCCESS) {
        std::string r = reinterpret_cast<const char*>(text);
        while (!r.empty() && (r.back() == '\n' || r.back() == '\r'))
            r.pop_back();
        if (!r.empty())
            return r;
    }
    // Reached when there is no error handle, no record in it or an empty text. A status of -2 then
    // reads "the client answered -2 without an error record".
    return "the client answered " + std::to_string(Status) + " without an error record";
}

// Runs a script over one connection at a time. The environment and error handle live as long as
// the runner, while the server, service context and session handles are replaced at each Logon.
// Statements share one transaction as far as this class goes: it commits at a CONNECT and when
// Commit is called, and Fail rolls back what came after the last commit.
class TRunner
{
public:
    TRunner(std::string FileName, std::string DefaultAlias)
        : FFileName(std::move(FileName)), FDefaultAlias(std::move(DefaultAlias))
    {
        // The environment comes first because the other handles are allocated from it. If the next
        // line throws, ~TRunner does not run, but the member holders still free what they have.
        NewEnvironment(FEnv);
        Alloc(FErr, OCI_HTYPE_ERROR);
    }
    ~TRunner() { Logoff(); }

    // Follows the order OCI asks for: attach the server, put it in the service context, set name
    // and password on the session, begin the session, then put that in the service context for
    // later calls. It ends any earlier connection first, so CONNECT can reuse it.
    void Logon(const Standin::TLogin& Login, const std::string& Where)
    {
        Logoff();
        Alloc(FServer, OCI_HTYPE_SERVER);
        Alloc(FSvc, OCI_HTYPE_SVCCTX);
        Alloc(FSession, OCI_HTYPE_SESSION);
        // A CONNECT without an alias goes to the alias of the command line, not to that of the
        // previous CONNECT.
        std::string alias = Login.Alias.empty() ? FDefaultAlias : Login.Alias;
        LogonCheck(Oci.OCIServerAttach(static_cast<OCIServer*>(FServer.Handle), Err(),
                                       reinterpret_cast<const OraText*>(alias.c_str()),
                                       static_cast<sb4>(alias.size()), OCI_DEFAULT),
                   Where);
        // Set only once the attach has succeeded, so that Logoff never detaches a server that was
        // not attached. FLoggedOn does the same for the session.
        FAttached = true;
        LogonCheck(Oci.OCIAttrSet(FSvc.Handle, OCI_HTYPE_SVCCTX, FServer.Handle, 0, OCI_ATTR_SERVER, Err()),
                   Where);
        SetText(FSession.Handle, OCI_HTYPE_SESSION, Login.User, OCI_ATTR_USERNAME, Where);
        SetText(FSession.Handle, OCI_HTYPE_SESSION, Login.Password, OCI_ATTR_PASSWORD, Where);
        LogonCheck(Oci.OCISessionBegin(Svc(), Err(), static_cast<OCISession*>(FSession.Handle),
                                       OCI_CRED_RDBMS, OCI_DEFAULT),
                   Where);
        FLoggedOn = true;
        LogonCheck(Oci.OCIAttrSet(FSvc.Handle, OCI_HTYPE_SVCCTX, FSession.Handle, 0, OCI_ATTR_SESSION, Err()),
                   Where);
    }

    // Runs the script's items; throws TFailure at the first that fails, after a rollback.
    void Run(const std::vector<Standin::TScriptItem>& Items)
    {
        for (const Standin::TScriptItem& item : Items) {
            std::string where = FFileName + ":" + std::to_string(item.Line) + ": ";
            switch (item.Kind) {
            case Standin::TScriptItem::skStatement:
                Execute(item, where);
                break;
            case Standin::TScriptItem::skConnect: {
                Standin::TLogin login;
                if (!Standin::SplitLogin(item.Text, login))
                    Fail(kBadStart, where + "CONNECT needs USER/PASSWORD[@ALIAS]");
                // The old session's work is committed before Logon drops that session, so it stays
                // even if the new login fails. A malformed CONNECT does not get this far and rolls
                // the work back instead.
                Commit(where);
                Logon(login, where);
                break;
            }
            case Standin::TScriptItem::skPrompt:
                // Goes to standard output like the rows, so it keeps its place among them.
                Print(item.Text + "\n");
                break;
            case Standin::TScriptItem::skExit:
                // EXIT skips the remaining items but is no failure: Main goes on to commit what
                // has run.
                return;
            case Standin::TScriptItem::skError:
                // An error the script splitter recorded counts only when its turn comes, so the
                // items before it have already run. Fail does not return, so no break is needed.
                Fail(kFailedStatement, where + item.Text);
            }
        }
    }

    void Commit(const std::string& Where)
    {
        // Without a session there is nothing to commit, as after a logon that did not complete.
        if (FLoggedOn)
            Check(Oci.OCITransCommit(Svc(), Err(), OCI_DEFAULT), Where);
    }

private:
    // One output column and the variables OCI writes for it. The client keeps the addresses of
    // these members from the define until the last fetch, so a TColumn must not move in that time.
    struct TColumn
    {
        ub2 Type = 0;
        bool Dynamic = false; // LONG and LOB values come in pieces
        std::vector<char> Buffer;
        // -1 marks a NULL, which PrintRow shows as an empty field.
        sb2 Indicator = 0;
        // The bytes the last fetch put in Buffer, for columns that are not dynamic. The text has
        // no terminator to go by.
        ub2 Length = 0;
        ub2 ReturnCode = 0;
        // Identifies the column when OCIStmtGetPieceInfo reports which define wants its next
        // piece.
        OCIDefine* Define = nullptr;
        std::string Value; // of a dynamic column, joined from its pieces
        // Works both ways: the room in Buffer before a fetch call, the bytes actually written
        // after it.
        ub4 PieceLength = 0;
        // RAW, LONG RAW and BLOB values, fetched as bytes and printed as hexadecimal.
        bool Binary = false;
    };

    OCIError* Err() const { return static_cast<OCIError*>(FErr.Handle); }
    OCISvcCtx* Svc() const { return static_cast<OCISvcCtx*>(FSvc.Handle); }

    void Alloc(THandleHolder& H, ub4 Type)
    {
        // Releases what the holder had, so one holder can serve logon after logon.
        H.Free();
        if (!Succeeded(Oci.OCIHandleAlloc(FEnv.Handle, &H.Handle, Type, 0, nullptr)))
            throw TFailure{kBadStart, "cannot allocate an OCI handle of type " + std::to_string(Type)};
        H.Type = Type;
    }

    void SetText(void* H, ub4 Type, const std::string& Value, ub4 Attr, const std::string& Where)
    {
        LogonCheck(Oci.OCIAttrSet(H, Type, const_cast<char*>(Value.c_str()),
                                  static_cast<ub4>(Value.size()), Attr, Err()),
                   Where);
    }

    // For the steps of a logon: exit code 2 and no rollback. None is needed, as Logon has just
    // closed the old session and CONNECT committed its work before that.
    void LogonCheck(sword Status, const std::string& Where)
    {
        if (!Succeeded(Status))
            throw TFailure{kBadStart, Where + ErrorText(FErr.Handle, Status)};
    }

    // For work within a session: exit code 1, with a rollback through Fail. The message is built
    // before Fail runs, which matters because the rollback uses the same error handle.
    void Check(sword Status, const std::string& Where)
    {
        if (!Succeeded(Status))
            Fail(kFailedStatement, Where + ErrorText(FErr.Handle, Status));
    }

    // Rolls back what is not committed and stops the script.
    [[noreturn]] void Fail(int ExitCode, const std::string& Message)
    {
        // The result is ignored, so the caller's message is reported even if the rollback fails
        // too.
        if (FLoggedOn)
            Oci.OCITransRollback(Svc(), Err(), OCI_DEFAULT);
        throw TFailure{ExitCode, Message};
    }

    void Logoff()
    {
        // The session must end while its server is still attached, and both calls need their
        // handles, so the handles are freed last. Results are ignored because this also runs from
        // the destructor. With the flags cleared, a second call does nothing.
        if (FLoggedOn)
            Oci.OCISessionEnd(Svc(), Err(), static_cast<OCISession*>(FSession.Handle), OCI_DEFAULT);
        if (FAttached)
            Oci.OCIServerDetach(static_cast<OCIServer*>(FServer.Handle), Err(), OCI_DEFAULT);
        FLoggedOn = FAttached = false;
        FSession.Free();
        FSvc.Free();
        FServer.Free();
    }

    void Execute(const Standin::TScriptItem& Item, const std::string& Where)
    {
        const std::string& text = Item.Text;
        // Freed on every way out, including when Check or Fail throws.
        THandleHolder stmt;
        Alloc(stmt, OCI_HTYPE_STMT);
        auto* s = static_cast<OCIStmt*>(stmt.Handle);
        Check(Oci.OCIStmtPrepare(s, Err(), reinterpret_cast<const OraText*>(text.c_str()),
                                 static_cast<ub4>(text.size()), OCI_NTV_SYNTAX, OCI_DEFAULT),
              Where);
        ub2 type = 0;
        Check(Oci.OCIAttrGet(s, OCI_HTYPE_STMT, &type, nullptr, OCI_ATTR_STMT_TYPE, Err()), Where);
        bool query = type == kStmtSelect;
        // With 0 iterations a query is executed without fetching, so its columns can be described
        // and defined before the first row is read. Other statements need 1 to run once.
        // OCI_DEFAULT leaves the work uncommitted.
        sword status = Oci.OCIStmtExecute(Svc(), s, Err(), query ? 0 : 1, 0, nullptr, nullptr, OCI_DEFAULT);
        if (!Succeeded(status)) {
            // The error's place in the statement, where the server gives one, names its line.
            std::string message = ErrorText(FErr.Handle, status);
            ub2 offset = 0;
            size_t line = Item.Line;
            if (Succeeded(Oci.OCIAttrGet(s, OCI_HTYPE_STMT, &offset, nullptr, OCI_ATTR_PARSE_ERROR_OFFSET, Err())))
                for (size_t i = 0; i < offset && i < text.size(); ++i)
                    line += text[i] == '\n';
            Fail(kFailedStatement, FFileName + ":" + std::to_string(line) + ": " + message);
        }
        if (query)
            PrintRows(s, Where);
    }

    // Defines every column of the query into Columns, whose elements must then stay in place.
    void Describe(OCIStmt* S, std::vector<TColumn>& Columns, const std::string& Where)
    {
        ub4 count = 0;
        Check(Oci.OCIAttrGet(S, OCI_HTYPE_STMT, &count, nullptr, OCI_ATTR_PARAM_COUNT, Err()), Where);
        // Sized once before the first define, because a later resize could move the elements whose
        // addresses OCI holds.
        Columns.resize(count);
        for (ub4 i = 0; i < count; ++i) {
            void* param = nullptr;
            Check(Oci.OCIParamGet(S, OCI_HTYPE_STMT, Err(), &param, i + 1), Where);
            TColumn& c = Columns[i];
            ub2 size = 0;
            Check(Oci.OCIAttrGet(param, OCI_DTYPE_PARAM, &c.Type, nullptr, OCI_ATTR_DATA_TYPE, Err()), Where);
            Check(Oci.OCIAttrGet(param, OCI_DTYPE_PARAM, &size, nullptr, OCI_ATTR_DATA_SIZE, Err()), Where);
            c.Dynamic = c.Type == Standin::dtLong || c.Type == Standin::dtClob || c.Type == Standin::dtLongRaw ||
                        c.Type == Standin::dtBlob;
            c.Binary = c.Type == Standin::dtRaw || c.Type == Standin::dtLongRaw || c.Type == Standin::dtBlob;
            // Asking for character data makes the client convert numbers and dates to text, so
            // PrintRow handles just bytes and text. The LONG variants of both types are for values
            // fetched in pieces.
            ub2 external = c.Binary ? (c.Dynamic ? SQLT_LBI : SQLT_BIN) : (c.Dynamic ? SQLT_LNG : SQLT_CHR);
            if (c.Dynamic) {
                c.Buffer.resize(32768);
                // No buffer or indicator is given here: with OCI_DYNAMIC_FETCH, PrintRows supplies
                // them piece by piece. INT_MAX is the limit for the whole value, while 32768 is
                // the room for one piece.
                Check(Oci.OCIDefineByPos(S, &c.Define, Err(), i + 1, nullptr, INT_MAX, external, nullptr,
                                         nullptr, nullptr, OCI_DYNAMIC_FETCH),
                      Where);
            } else {
                // Text of any scalar type fits in 4000 bytes; a RAW needs its size.
                c.Buffer.resize(c.Binary ? size + 1u : 4001u);
                Check(Oci.OCIDefineByPos(S, &c.Define, Err(), i + 1, c.Buffer.data(),
                                         static_cast<sb4>(c.Buffer.size()), external, &c.Indicator,
                                         &c.Length, &c.ReturnCode, OCI_DEFAULT),
                      Where);
            }
        }
    }

    void PrintRows(OCIStmt* S, const std::string& Where)
    {
        std::vector<TColumn> columns;
        Describe(S, columns, Where);
        // One turn per row. A fetch answers OCI_NEED_DATA while a dynamic column wants a buffer,
        // and calling it again fills the buffer just supplied. A query without dynamic columns
        // passes straight through to PrintRow.
        for (;;) {
            for (TColumn& c : columns) {
                c.Value.clear();
                c.Indicator = 0;
            }
            sword status = Oci.OCIStmtFetch(S, Err(), 1, OCI_FETCH_NEXT, OCI_DEFAULT);
            TColumn* pending = nullptr; // the column whose piece the last call wrote
            while (status == OCI_NEED_DATA) {
                // The piece asked for in the previous turn has arrived only now, so it is saved
                // before its buffer is offered again. A value of 70000 bytes in full pieces is
                // joined from 32768, 32768 and 4464 bytes.
                if (pending)
                    pending->Value.append(pending->Buffer.data(), pending->PieceLength);
                void* define = nullptr;
                ub4 htype = 0, iteration = 0, index = 0;
                ub1 inout = 0, piece = 0;
                Check(Oci.OCIStmtGetPieceInfo(S, Err(), &define, &htype, &inout, &iteration, &index, &piece),
                      Where);
                pending = nullptr;
                for (TColumn& c : columns)
                    if (c.Define == define)
                        pending = &c;
                if (!pending)
                    Fail(kFailedStatement, Where + "the client asked for a piece of no column");
                if (piece == OCI_FIRST_PIECE || piece == OCI_ONE_PIECE)
                    pending->Value.clear();
                // Reset for each piece, since the last fetch replaced the capacity with the length
                // it delivered.
                pending->PieceLength = static_cast<ub4>(pending->Buffer.size());
                Check(Oci.OCIStmtSetPieceInfo(define, htype, Err(), pending->Buffer.data(),
                                              &pending->PieceLength, piece, &pending->Indicator,
                                              &pending->ReturnCode),
                      Where);
                status = Oci.OCIStmtFetch(S, Err(), 1, OCI_FETCH_NEXT, OCI_DEFAULT);
            }
            // The last piece of the row came with the call that ended the loop, so no further turn
            // has saved it.
            if (pending)
                pending->Value.append(pending->Buffer.data(), pending->PieceLength);
            // Tested before Check, which would treat the normal end of the rows as an error and
            // roll back.
            if (status == OCI_NO_DATA)
                return;
            Check(status, Where);
            PrintRow(columns);
        }
    }

    static std::string Hex(const char* P, size_t N)
    {
        static const char digits[] = "0123456789ABCDEF";
        std::string r;
        for (size_t i = 0; i < N; ++i) {
            // The cast keeps bytes from 80 up positive; as a signed char, B1 would give a negative
            // index. B1 prints as "B1", high digit first.
            r += digits[static_cast<unsigned char>(P[i]) >> 4];
            r += digits[static_cast<unsigned char>(P[i]) & 15];
        }
        return r;
    }

    static void PrintRow(const std::vector<TColumn>& Columns)
    {
        std::string line;
        for (size_t i = 0; i < Columns.size(); ++i) {
            const TColumn& c = Columns[i];
            if (i)
                line += '\t';
            // The TAB has been added already, so a NULL leaves an empty field and later columns
            // keep their positions.
            if (c.Indicator == -1)
                continue;
            if (c.Dynamic)
                line += c.Binary ? Hex(c.Value.data(), c.Value.size()) : c.Value;
            else
                line += c.Binary ? Hex(c.Buffer.data(), c.Length) : std::string(c.Buffer.data(), c.Length);
        }
        Print(line + "\n");
    }

    static void Print(const std::string& Text)
    {
        // Written by length, so zero bytes inside a value are not taken for its end.
        fwrite(Text.data(), 1, Text.size(), stdout);
    }

    std::string FFileName;
    std::string FDefaultAlias;
    // Destroyed in reverse order, so the environment goes after the handles allocated from it.
    THandleHolder FEnv, FErr, FServer, FSvc, FSession;
    bool FAttached = false;
    bool FLoggedOn = false;
};

// The file's full path in the form that names a file whatever its name: "nul.sql", "con.sql"
// or "com1.sql" alone would name a device, in any folder. Empty when there is no such path.
std::string FilePath(const std::string& FileName)
{
    // The name follows the last delimiter that is no trail byte ("表" ends in "\").
    size_t nameAt = 0;
    // Finds where the name starts: "sql\a.sql" gives 4, so the folder is "sql\" and the name
    // "a.sql". A colon counts only as the second character, after a drive letter.
    for (size_t i = 0; i < FileName.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(FileName[i]);
        if (c == '\\' || c == '/' || (c == ':' && i == 1))
            nameAt = i + 1;
        else if (Standin::IsSjisLead(c))
            ++i;
    }
    std::string folder = FileName.substr(0, nameAt), name = FileName.substr(nameAt);
    // A path that ends in a delimiter names no file.
    if (name.empty())
        return std::string();
    // "a.sql" has no folder and gets ".", the current one. "C:a.sql" gives "C:.", the current
    // folder of drive C, which is not its root.
    if (folder.empty() || (folder.size() == 2 && folder[1] == ':'))
        folder += ".";
    char full[MAX_PATH];
    // Resolves the folder alone, because Windows would turn a device name such as "nul.sql" into
    // the device. The result is the length without the terminator, or the size needed when the
    // buffer is too small, hence the test against MAX_PATH.
    DWORD n = GetFullPathNameA(folder.c_str(), MAX_PATH, full, nullptr);
    if (n == 0 || n >= MAX_PATH)
        return std::string();
    std::string path(full, n);
    if (path.back() != '\\')
        path += '\\';
    path += name;
    // The prefix makes Windows take the rest literally, so the path must be full and use
    // backslashes by now. "C:\work\nul.sql" becomes "\\?\C:\work\nul.sql", and a share path
    // "\\server\share\a.sql" becomes "\\?\UNC\server\share\a.sql".
    return path.compare(0, 2, "\\\\") == 0 ? "\\\\?\\UNC\\" + path.substr(2) : "\\\\?\\" + path;
}

// Appends to Text, so the caller passes an empty string. An empty file succeeds with no text;
// after a read error Text may hold the part read so far, and the result is false.
bool ReadWhole(const std::string& FileName, std::string& Text)
{
    std::string path = FilePath(FileName);
    if (path.empty())
        return false;
    // Sharing for writing lets the script be read while an editor still has it open.
    TFileHandle file(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file)
        return false;
    char buffer[65536];
    DWORD n = 0;
    for (;;) {
        if (!ReadFile(file.Get(), buffer, sizeof buffer, &n, nullptr))
            return false;
        // A successful read of 0 bytes is the end of the file.
        if (n == 0)
            return true;
        Text.append(buffer, n);
    }
}

// Makes the alias's database unless a logon can already reach one.
void CreateDatabase(const std::string& Alias)
{
    if (!Oci.Control)
        throw TFailure{kBadStart, "the oci.dll found is no stand-in client"};
    {
        THandleHolder env, err, server;
        NewEnvironment(env);
        err.Type = OCI_HTYPE_ERROR;
        server.Type = OCI_HTYPE_SERVER;
        if (!Succeeded(Oci.OCIHandleAlloc(env.Handle, &err.Handle, OCI_HTYPE_ERROR, 0, nullptr)) ||
            !Succeeded(Oci.OCIHandleAlloc(env.Handle, &server.Handle, OCI_HTYPE_SERVER, 0, nullptr)))
            throw TFailure{kBadStart, "cannot allocate OCI handles"};
        // Attaching is enough to learn whether the alias has a database; no user or password is
        // needed.
        sword status = Oci.OCIServerAttach(static_cast<OCIServer*>(server.Handle),
                                           static_cast<OCIError*>(err.Handle),
                                           reinterpret_cast<const OraText*>(Alias.c_str()),
                                           static_cast<sb4>(Alias.size()), OCI_DEFAULT);
        // An existing database is left as it is and the program still exits with 0, so --create
        // can be repeated.
        if (Succeeded(status)) {
            Oci.OCIServerDetach(static_cast<OCIServer*>(server.Handle), static_cast<OCIError*>(err.Handle),
                                OCI_DEFAULT);
            fprintf(stderr, "standin-sql: %s: the database exists already\n", Alias.c_str());
            return;
        }
        sb4 code = 0;
        std::string text = ErrorText(err.Handle, status, &code);
        // Any other error means the attach failed for a different reason and is not taken as a
        // sign that the database is missing.
        if (code != kNoSuchDatabase)
            throw TFailure{kBadStart, Alias + ": " + text};
        // The probe's handles are released before the create request; the environment follows at
        // the closing brace.
        server.Free();
        err.Free();
    }
    char reply[1024] = {};
    // A result other than 0 is a failure, and the reply text then becomes the message.
    if (Oci.Control(("create @" + Alias).c_str(), reply, sizeof reply) != 0)
        throw TFailure{kBadStart, Alias + ": " + reply};
}

int Main(int Argc, char** Argv)
{
    std::string usage = "usage: standin-sql USER/PASSWORD@ALIAS FILE | standin-sql --create ALIAS";
    if (Argc != 3)
        throw TFailure{kBadStart, usage};
    std::string first = Argv[1], second = Argv[2];
    if (first == "--create") {
        Oci.Load();
        CreateDatabase(second);
        return 0;
    }
    Standin::TLogin login;
    // SplitLogin accepts a login without an alias, as CONNECT may have one, but the first logon
    // has no default to fall back on.
    if (!Standin::SplitLogin(first, login) || login.Alias.empty())
        throw TFailure{kBadStart, usage};
    std::string script;
    // Read before the library is loaded and the logon made, so an unreadable file ends the run
    // before any database is touched.
    if (!ReadWhole(second, script))
        throw TFailure{kBadStart, second + ": cannot read the file"};
    Oci.Load();
    TRunner runner(second, login.Alias);
    runner.Logon(login, std::string());
    runner.Run(Standin::SplitScript(script));
    // Reached at the end of the script or at EXIT. If the commit itself fails, Check rolls back
    // and the exit code is 1. The runner logs off when it goes out of scope.
    runner.Commit(second + ": ");
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // Rows are code-page-932 bytes and lines end in LF, whatever the console would make of them.
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    int rc;
    try {
        rc = Main(argc, argv);
    } catch (const TFailure& f) {
        // The messages carry their own place in the script where they have one, so nothing is
        // added but the line feed.
        fprintf(stderr, "%s\n", f.Message.c_str());
        rc = f.ExitCode;
    }
    fflush(stdout);
    return rc;
}
