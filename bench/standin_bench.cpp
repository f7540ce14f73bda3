// Times the stand-in server on a large schema, through the entry points of its "oci.dll" alone,
// called the way the dump library calls them.
//
//   standin_bench OCI_DLL DATABASE ROWS_FOLDER [TABLES]
//
// Makes a new stand-in database in the file DATABASE (which must not exist), builds a schema of
// TABLES tables (default 2000) of 15 columns each with their keys, indexes, defaults, NOT NULLs,
// triggers, views and stored code, then runs the six dictionary queries five times each: every
// column defined, 100 rows a fetch, LONG values in 4000-byte pieces. The rows of each kind go to
// ROWS_FOLDER\kindN.txt, one line a row, the values separated by a TAB, a NULL as nothing.
// Then times a logon of the schema's user (best of five), alone and with one row read from one
// of its tables.
// Prints "name: value" lines; times are seconds measured in the process.
#include "StandinControl.h"
#include "oracle/OciIntf.h"

#include "BenchClock.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// The dictionary queries of the TABLE COLUMNS, INDEX COLUMNS, OBJECTS, SOURCE, VIEWS and
// TRIGGERS dumps, as the dump program sends them.
const char* const kQueries[] = {
    "SELECT TABLE_NAME, COLUMN_NAME, lpad(TO_CHAR(COLUMN_ID),3,'0'),DECODE(NULLABLE,'N','NOT NULL', ' ') "
    "\"NULL?\",decode(DATA_TYPE,'VARCHAR2',DATA_TYPE || '('|| DATA_LENGTH || ')','NUMBER',DATA_TYPE || "
    "DECODE(DATA_PRECISION,NULL,NULL,'('|| DATA_PRECISION || ',' || DATA_SCALE || ')') ,DATA_TYPE) \"型\", "
    "DATA_DEFAULT  from user_tab_columns  order by TABLE_NAME, COLUMN_ID",
    "select INDEX_NAME, TABLE_NAME, COLUMN_NAME,TO_CHAR(COLUMN_LENGTH) FROM USER_IND_COLUMNS ORDER BY "
    "INDEX_NAME, TABLE_NAME, COLUMN_POSITION",
    "SELECT A.TABLE_NAME, 'CONSTRAINT', B.CONSTRAINT_NAME FROM USER_TABLES A, USER_CONSTRAINTS B WHERE "
    "A.TABLE_NAME = B.TABLE_NAME(+) UNION ALL SELECT A.TABLE_NAME, 'INDEX', B.INDEX_NAME FROM USER_TABLES "
    "A, USER_INDEXES B WHERE A.TABLE_NAME = B.TABLE_NAME(+) UNION ALL SELECT A.TABLE_NAME, 'TRIGGER', "
    "B.TRIGGER_NAME FROM USER_TABLES A, USER_TRIGGERS B WHERE A.TABLE_NAME = B.TABLE_NAME(+) ORDER BY "
    "1,2,3 ",
    "SELECT TYPE, NAME, COUNT(*) FROM USER_SOURCE GROUP BY TYPE, NAME ORDER BY 1,2",
    "SELECT VIEW_NAME, VIEW_TYPE, TEXT FROM USER_VIEWS ORDER BY 1,2",
    "SELECT TRIGGER_NAME, DESCRIPTION , WHEN_CLAUSE,TRIGGER_BODY FROM USER_TRIGGERS ORDER BY 1,2",
};

constexpr int kRuns = 5;
constexpr ub4 kArrayRows = 100;
constexpr ub4 kPieceSize = 4000;
constexpr ub4 kDynamicFetch = 2;
constexpr ub1 kFirstPiece = 1;
constexpr ub2 kTypeNumber = 2, kTypeLong = 8;

#define BENCH_ENTRIES(X)                                                                          \
    X(OCIEnvCreate) X(OCIHandleAlloc) X(OCIHandleFree) X(OCIAttrSet) X(OCIAttrGet) X(OCIErrorGet) \
    X(OCIServerAttach) X(OCIServerDetach) X(OCISessionBegin) X(OCISessionEnd) X(OCITransCommit)  \
    X(OCIStmtPrepare) X(OCIStmtExecute) X(OCIStmtFetch) X(OCIParamGet) X(OCIDefineByPos)         \
    X(OCIStmtGetPieceInfo) X(OCIStmtSetPieceInfo)

struct TClient
{
#define BENCH_MEMBER(name) T##name name = nullptr;
    BENCH_ENTRIES(BENCH_MEMBER)
#undef BENCH_MEMBER
    TStandinControl Control = nullptr;

    explicit TClient(const std::string& Path)
    {
        HMODULE lib = LoadLibraryA(Path.c_str());
        if (!lib)
            throw std::runtime_error("cannot load " + Path);
        auto entry = [lib](const char* Name) {
            auto p = reinterpret_cast<void*>(GetProcAddress(lib, Name));
            if (!p)
                throw std::runtime_error(std::string("no entry point ") + Name);
            return p;
        };
#define BENCH_BIND(name) name = reinterpret_cast<T##name>(entry(#name));
        BENCH_ENTRIES(BENCH_BIND)
#undef BENCH_BIND
        Control = reinterpret_cast<TStandinControl>(entry("StandinControl"));
    }
};

// One session on the stand-in database, and the statements it runs.
class TSession
{
public:
    TSession(TClient& Oci, const std::string& Connect, const std::string& User, const std::string& Password)
        : FOci(Oci)
    {
        if (FOci.OCIEnvCreate(&FEnv, OCI_DEFAULT, nullptr, nullptr, nullptr, nullptr, 0, nullptr) != OCI_SUCCESS)
            throw std::runtime_error("cannot create an OCI environment");
        FErr = static_cast<OCIError*>(Alloc(OCI_HTYPE_ERROR));
        FServer = static_cast<OCIServer*>(Alloc(OCI_HTYPE_SERVER));
        FSvc = static_cast<OCISvcCtx*>(Alloc(OCI_HTYPE_SVCCTX));
        FSession = static_cast<OCISession*>(Alloc(OCI_HTYPE_SESSION));
        Check(FOci.OCIServerAttach(FServer, FErr, Text(Connect), static_cast<sb4>(Connect.size()), OCI_DEFAULT),
              Connect);
        Check(FOci.OCIAttrSet(FSvc, OCI_HTYPE_SVCCTX, FServer, 0, OCI_ATTR_SERVER, FErr), "server");
        Check(FOci.OCIAttrSet(FSession, OCI_HTYPE_SESSION, const_cast<char*>(User.c_str()),
                              static_cast<ub4>(User.size()), OCI_ATTR_USERNAME, FErr),
              "user");
        Check(FOci.OCIAttrSet(FSession, OCI_HTYPE_SESSION, const_cast<char*>(Password.c_str()),
                              static_cast<ub4>(Password.size()), OCI_ATTR_PASSWORD, FErr),
              "password");
        Check(FOci.OCISessionBegin(FSvc, FErr, FSession, OCI_CRED_RDBMS, OCI_DEFAULT), "logon " + User);
        Check(FOci.OCIAttrSet(FSvc, OCI_HTYPE_SVCCTX, FSession, 0, OCI_ATTR_SESSION, FErr), "session");
    }
    TSession(const TSession&) = delete;
    TSession& operator=(const TSession&) = delete;
    ~TSession()
    {
        FOci.OCISessionEnd(FSvc, FErr, FSession, OCI_DEFAULT);
        FOci.OCIServerDetach(FServer, FErr, OCI_DEFAULT);
        FOci.OCIHandleFree(FEnv, OCI_HTYPE_ENV);
    }

    void Execute(const std::string& Sql)
    {
        TStatement s(*this, Sql);
        Check(FOci.OCIStmtExecute(FSvc, s.Handle, FErr, 1, 0, nullptr, nullptr, OCI_COMMIT_ON_SUCCESS), Sql);
    }

    // Runs a query the way the dump library does; returns its rows, each value ended by a TAB
    // but the last, each row by a line feed.
    std::string Query(const std::string& Sql, size_t& Rows)
    {
        TStatement s(*this, Sql);
        Check(FOci.OCIStmtExecute(FSvc, s.Handle, FErr, 0, 0, nullptr, nullptr, OCI_DEFAULT), Sql);
        std::vector<TColumn> columns = Define(s.Handle, Sql);
        std::string out;
        Rows = 0;
        for (;;) {
            // A LONG value's indicator is written only when its pieces come.
            for (TColumn& c : columns)
                if (!c.Pieces.empty()) {
                    c.Indicators.assign(kArrayRows, 0);
                    for (std::string& v : c.Pieces)
                        v.clear();
                }
            sword status = FOci.OCIStmtFetch(s.Handle, FErr, kArrayRows, OCI_FETCH_NEXT, OCI_DEFAULT);
            TColumn* pending = nullptr; // the column whose piece the last call wrote, and its row
            ub4 pendingRow = 0;
            while (status == OCI_NEED_DATA) {
                if (pending)
                    pending->Pieces[pendingRow].append(pending->Piece.data(), pending->PieceLength);
                void* define = nullptr;
                ub4 htype = 0, iteration = 0, index = 0;
                ub1 inout = 0, piece = 0;
                Check(FOci.OCIStmtGetPieceInfo(s.Handle, FErr, &define, &htype, &inout, &iteration, &index,
                                               &piece),
                      Sql);
                pending = nullptr;
                for (TColumn& c : columns)
                    if (c.Define == define)
                        pending = &c;
                if (!pending || iteration >= kArrayRows)
                    throw std::runtime_error("a piece of no column asked for: " + Sql);
                pendingRow = iteration;
                if (piece == kFirstPiece)
                    pending->Pieces[iteration].clear();
                pending->PieceLength = kPieceSize;
                // This client writes the indicator and return code of row `iteration` itself.
                Check(FOci.OCIStmtSetPieceInfo(define, htype, FErr, pending->Piece.data(), &pending->PieceLength,
                                               piece, pending->Indicators.data(), pending->Codes.data()),
                      Sql);
                status = FOci.OCIStmtFetch(s.Handle, FErr, kArrayRows, OCI_FETCH_NEXT, OCI_DEFAULT);
            }
            if (pending)
                pending->Pieces[pendingRow].append(pending->Piece.data(), pending->PieceLength);
            if (status != OCI_NO_DATA)
                Check(status, Sql);
            ub4 total = 0;
            Check(FOci.OCIAttrGet(s.Handle, OCI_HTYPE_STMT, &total, nullptr, OCI_ATTR_ROW_COUNT, FErr), Sql);
            for (size_t r = 0; Rows < total; ++r, ++Rows)
                AppendRow(columns, r, out, Sql);
            if (status == OCI_NO_DATA)
                return out;
        }
    }

private:
    struct TColumn
    {
        ub2 Type = 0;
        sb4 Size = 0;
        OCIDefine* Define = nullptr;
        std::unique_ptr<char[]> Values; // not cleared: a fetch writes what is read
        std::vector<sb2> Indicators = std::vector<sb2>(kArrayRows);
        std::vector<ub2> Lengths = std::vector<ub2>(kArrayRows);
        std::vector<ub2> Codes = std::vector<ub2>(kArrayRows);
        // Of a LONG column: each row's value joined from its pieces, and the piece buffer.
        std::vector<std::string> Pieces;
        std::vector<char> Piece;
        ub4 PieceLength = 0;
    };

    class TStatement
    {
    public:
        TStatement(TSession& S, const std::string& Sql) : FS(S)
        {
            Handle = static_cast<OCIStmt*>(S.Alloc(OCI_HTYPE_STMT));
            S.Check(S.FOci.OCIStmtPrepare(Handle, S.FErr, Text(Sql), static_cast<ub4>(Sql.size()), OCI_NTV_SYNTAX,
                                          OCI_DEFAULT),
                    Sql);
        }
        TStatement(const TStatement&) = delete;
        TStatement& operator=(const TStatement&) = delete;
        ~TStatement() { FS.FOci.OCIHandleFree(Handle, OCI_HTYPE_STMT); }
        OCIStmt* Handle = nullptr;

    private:
        TSession& FS;
    };

    static const OraText* Text(const std::string& S) { return reinterpret_cast<const OraText*>(S.c_str()); }

    void* Alloc(ub4 Type)
    {
        void* h = nullptr;
        if (FOci.OCIHandleAlloc(FEnv, &h, Type, 0, nullptr) != OCI_SUCCESS)
            throw std::runtime_error("cannot allocate a handle of type " + std::to_string(Type));
        return h;
    }

    void Check(sword Status, const std::string& What)
    {
        if (Status == OCI_SUCCESS)
            return;
        OraText text[2048] = {};
        sb4 code = 0;
        FOci.OCIErrorGet(FErr, 1, nullptr, &code, text, sizeof text, OCI_HTYPE_ERROR);
        throw std::runtime_error(What + "\n" + reinterpret_cast<const char*>(text));
    }

    // Every column defined: text buffers of the described size (a number as text takes up to
    // 40 bytes), LONG columns in pieces.
    std::vector<TColumn> Define(OCIStmt* S, const std::string& Sql)
    {
        ub4 count = 0;
        Check(FOci.OCIAttrGet(S, OCI_HTYPE_STMT, &count, nullptr, OCI_ATTR_PARAM_COUNT, FErr), Sql);
        std::vector<TColumn> columns(count);
        for (ub4 i = 0; i < count; ++i) {
            TColumn& c = columns[i];
            void* param = nullptr;
            ub2 size = 0;
            Check(FOci.OCIParamGet(S, OCI_HTYPE_STMT, FErr, &param, i + 1), Sql);
            Check(FOci.OCIAttrGet(param, OCI_DTYPE_PARAM, &c.Type, nullptr, OCI_ATTR_DATA_TYPE, FErr), Sql);
            Check(FOci.OCIAttrGet(param, OCI_DTYPE_PARAM, &size, nullptr, OCI_ATTR_DATA_SIZE, FErr), Sql);
            if (c.Type == kTypeLong) {
                c.Pieces.resize(kArrayRows);
                c.Piece.resize(kPieceSize);
                Check(FOci.OCIDefineByPos(S, &c.Define, FErr, i + 1, nullptr, 0x7FFFFFFF, SQLT_LNG, nullptr, nullptr,
                                          nullptr, kDynamicFetch),
                      Sql);
                continue;
            }
            c.Size = (c.Type == kTypeNumber && size < 40 ? 40 : size) + 1;
            c.Values.reset(new char[static_cast<size_t>(c.Size) * kArrayRows]);
            Check(FOci.OCIDefineByPos(S, &c.Define, FErr, i + 1, c.Values.get(), c.Size, SQLT_CHR,
                                      c.Indicators.data(), c.Lengths.data(), c.Codes.data(), OCI_DEFAULT),
                  Sql);
        }
        return columns;
    }

    static void AppendRow(const std::vector<TColumn>& Columns, size_t Row, std::string& Out, const std::string& Sql)
    {
        for (size_t i = 0; i < Columns.size(); ++i) {
            const TColumn& c = Columns[i];
            if (i)
                Out += '\t';
            if (c.Indicators[Row] == -1)
                continue;
            if (c.Codes[Row] != 0)
                throw std::runtime_error("column " + std::to_string(i + 1) + " truncated: " + Sql);
            if (!c.Pieces.empty())
                Out += c.Pieces[Row];
            else
                Out.append(&c.Values[Row * c.Size], c.Lengths[Row]);
        }
        Out += '\n';
    }

    TClient& FOci;
    OCIEnv* FEnv = nullptr;
    OCIError* FErr = nullptr;
    OCIServer* FServer = nullptr;
    OCISvcCtx* FSvc = nullptr;
    OCISession* FSession = nullptr;
};

std::string Number(int N, int Width)
{
    std::string s = std::to_string(N);
    return std::string(Width > static_cast<int>(s.size()) ? Width - s.size() : 0, '0') + s;
}

// The statements that make table number N (from 1) and its companions, in the proportions of
// an application schema: every table a key and an index, every fifth a trigger, every tenth
// a view, every twentieth a procedure, every fiftieth a package with its body. Some names
// are Japanese, as in the schemas the tools compare.
std::vector<std::string> TableDdl(int N)
{
    std::string t = (N % 25 == 0 ? "社員表" : "T") + Number(N, 4);
    std::string pk = "PK_" + Number(N, 4);
    std::vector<std::string> ddl;
    std::string create = "CREATE TABLE " + t +
                         " (\n"
                         "  ID NUMBER(10) NOT NULL,\n"
                         "  CODE VARCHAR2(20) NOT NULL,\n"
                         "  NAME VARCHAR2(80),\n"
                         "  AMOUNT NUMBER(12,2) DEFAULT 0 NOT NULL,\n"
                         "  RATE NUMBER(5,3) DEFAULT 1.5,\n"
                         "  QTY INTEGER DEFAULT 1,\n"
                         "  WEIGHT NUMBER,\n"
                         "  KIND CHAR(2) DEFAULT 'A' NOT NULL,\n"
                         "  CREATED DATE DEFAULT SYSDATE,\n"
                         "  UPDATED DATE,\n"
                         "  FLAG CHAR(1) DEFAULT 'N',\n"
                         "  社員名 VARCHAR2(40),\n"
                         "  NOTE VARCHAR2(400),\n"
                         "  STAMP RAW(16),\n" +
                         std::string(N % 10 == 0 ? "  MEMO LONG,\n" : "  REMARK VARCHAR2(2000),\n") +
                         "  CONSTRAINT " + pk + " PRIMARY KEY (ID))";
    ddl.push_back(create);
    ddl.push_back("CREATE INDEX IX_" + Number(N, 4) + " ON " + t + " (CODE, CREATED)");
    if (N % 5 == 0)
        ddl.push_back("CREATE OR REPLACE TRIGGER TR_" + Number(N, 4) + "\nBEFORE INSERT OR UPDATE ON " + t +
                      "\nFOR EACH ROW\nWHEN (NEW.AMOUNT < 0)\nBEGIN\n  -- amounts are never negative\n"
                      "  :NEW.AMOUNT := 0;\n  :NEW.UPDATED := SYSDATE;\nEND;");
    if (N % 10 == 0)
        ddl.push_back("CREATE OR REPLACE VIEW V_" + Number(N, 4) + " AS SELECT ID, CODE, NAME, AMOUNT * RATE TOTAL\n"
                      "  FROM " + t + "\n WHERE FLAG = 'N'");
    if (N % 20 == 0)
        ddl.push_back("CREATE OR REPLACE PROCEDURE P_" + Number(N, 4) +
                      " (p_id NUMBER, p_amount NUMBER) IS\n"
                      "  v_old NUMBER;\n"
                      "BEGIN\n"
                      "  SELECT AMOUNT INTO v_old FROM " + t + " WHERE ID = p_id;\n"
                      "  -- keep the old amount in the note\n"
                      "  UPDATE " + t + "\n"
                      "     SET AMOUNT = p_amount,\n"
                      "         NOTE = 'was ' || TO_CHAR(v_old)\n"
                      "   WHERE ID = p_id;\n"
                      "EXCEPTION\n"
                      "  WHEN NO_DATA_FOUND THEN\n"
                      "    NULL;\n"
                      "END;");
    if (N % 50 == 0) {
        std::string pkg = "PKG_" + Number(N, 4);
        ddl.push_back("CREATE OR REPLACE PACKAGE " + pkg + " IS\n  FUNCTION total (p_id NUMBER) RETURN NUMBER;\n"
                      "  PROCEDURE reset (p_id NUMBER);\nEND " + pkg + ";");
        std::string body = "CREATE OR REPLACE PACKAGE BODY " + pkg + " IS\n";
        body += "  FUNCTION total (p_id NUMBER) RETURN NUMBER IS\n    v NUMBER;\n  BEGIN\n"
                "    SELECT AMOUNT * RATE INTO v FROM " + t + " WHERE ID = p_id;\n    RETURN v;\n  END;\n";
        body += "  PROCEDURE reset (p_id NUMBER) IS\n  BEGIN\n    UPDATE " + t +
                " SET AMOUNT = 0 WHERE ID = p_id;\n  END;\n";
        ddl.push_back(body + "END " + pkg + ";");
    }
    return ddl;
}

bool WriteFile(const std::string& Path, const std::string& Text)
{
    FILE* f = fopen(Path.c_str(), "wb");
    if (!f)
        return false;
    bool ok = fwrite(Text.data(), 1, Text.size(), f) == Text.size();
    return fclose(f) == 0 && ok;
}

int Run(int argc, char** argv)
{
    if (argc < 4) {
        fprintf(stderr, "usage: standin_bench OCI_DLL DATABASE ROWS_FOLDER [TABLES]\n");
        return 2;
    }
    const std::string database = argv[2], rowsFolder = argv[3];
    const int tables = argc > 4 ? std::atoi(argv[4]) : 2000;
    TClient oci(argv[1]);
    char reply[1024] = {};
    if (oci.Control(("create \"" + database + "\"").c_str(), reply, sizeof reply) != 0)
        throw std::runtime_error("create " + database + ": " + reply);
    const std::string connect = "(DESCRIPTION=(STANDIN_DB=" + database + "))";
    {
        TSession system(oci, connect, "SYSTEM", "MANAGER");
        system.Execute("CREATE USER BENCH IDENTIFIED BY BENCH");
        system.Execute("GRANT CONNECT, RESOURCE TO BENCH");
    }
    TSession session(oci, connect, "BENCH", "BENCH");

    // The cost of a table's DDL as the schema grows: the first and the last tenth of the tables.
    size_t statements = 0;
    const int tenth = tables / 10 > 0 ? tables / 10 : 1;
    double t0 = Seconds(), firstTenth = 0, lastTenthStart = t0;
    for (int n = 1; n <= tables; ++n) {
        if (n == tables - tenth + 1)
            lastTenthStart = Seconds();
        for (const std::string& sql : TableDdl(n)) {
            session.Execute(sql);
            ++statements;
        }
        if (n == tenth)
            firstTenth = Seconds() - t0;
    }
    double t1 = Seconds();
    printf("tables: %d\n", tables);
    printf("ddl_statements: %zu\n", statements);
    printf("schema_s: %.3f\n", t1 - t0);
    printf("first_tenth_ms_per_table: %.1f\n", 1000 * firstTenth / tenth);
    printf("last_tenth_ms_per_table: %.1f\n", 1000 * (t1 - lastTenthStart) / tenth);
    fflush(stdout);

    for (size_t k = 0; k < sizeof kQueries / sizeof *kQueries; ++k) {
        double best = 1e30;
        size_t rows = 0;
        std::string text;
        for (int run = 0; run < kRuns; ++run) {
            double start = Seconds();
            text = session.Query(kQueries[k], rows);
            double took = Seconds() - start;
            if (took < best)
                best = took;
        }
        if (!WriteFile(rowsFolder + "\\kind" + std::to_string(k + 1) + ".txt", text))
            throw std::runtime_error("cannot write the rows into " + rowsFolder);
        printf("kind%zu_rows: %zu\n", k + 1, rows);
        printf("kind%zu_ms: %.3f\n", k + 1, 1000 * best);
        fflush(stdout);
    }

    // The logon on this schema: a new session's attach and begin; then the same and one row of
    // one of the user's tables, which needs the user's schema file as SQLite reads it whole.
    session.Execute("INSERT INTO T0001 (ID, CODE) VALUES (1, 'ONE')");
    const std::string oneRow = "SELECT ID, CODE FROM T0001 WHERE ID = 1";
    double bestLogon = 1e30, bestFirstRow = 1e30;
    for (int run = 0; run < kRuns; ++run) {
        double start = Seconds();
        auto logon = std::make_unique<TSession>(oci, connect, "BENCH", "BENCH");
        double took = Seconds() - start;
        if (took < bestLogon)
            bestLogon = took;
        logon.reset();
        start = Seconds();
        logon = std::make_unique<TSession>(oci, connect, "BENCH", "BENCH");
        size_t rows = 0;
        std::string row = logon->Query(oneRow, rows);
        took = Seconds() - start;
        if (rows != 1 || row != "1\tONE\n")
            throw std::runtime_error("the row of T0001 came back as " + row);
        if (took < bestFirstRow)
            bestFirstRow = took;
    }
    printf("logon_ms: %.3f\n", 1000 * bestLogon);
    printf("logon_one_row_ms: %.3f\n", 1000 * bestFirstRow);
    fflush(stdout);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    try {
        return Run(argc, argv);
    } catch (const std::exception& e) {
        fprintf(stderr, "standin_bench: %s\n", e.what());
        return 1;
    }
}
