// The dump program's six dictionary queries through the stand-in client, as the access library
// runs them (every column defined, array fetch, LONG columns in 4000-byte pieces), on both demo
// schemas built by standin-sql.exe from the demo scripts. Each kind's rows must equal a golden
// file of code page 932 bytes in tests/oracle/golden; a mismatch writes what came back beside
// the test output, for review.
#include "DictionaryDumpShared.h"
#include "OciLibraryRows.h"
#include "OciStandinFixture.h"

#include "TestFiles.h"
#include "framework/Handles.h"
#include "oracle/OciLibDB.h"

#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

// Checks catalogue queries from schema to text: a demo schema is built through the runner, a query
// is described and fetched with raw OCI calls or through FetchWithLibrary, and the outcome is
// compared with golden rows. LoadDemo comes first in those tests, because it attaches and logs on
// the session that the queries run in. Rows calls Describe, which leaves the prepared statement in
// Stmt for the defines, the fetches and finally the free in TearDown. TableColumnsDescribe logs on
// without LoadDemo and compares column metadata alone.
constexpr ub4 RowsPerFetch = 16;
// A LONG longer than this needs several rounds of the piece loop in Rows: 9000 bytes take at least
// three.
constexpr ub4 PieceSize = 4000;

// OCIAttrGet writes straight into these members, so each integer type must have the width OCI uses
// for that attribute; a narrower one would be overrun.
struct TColumn
{
    std::string Name;
    ub2 Type;
    ub2 Size;
    sb2 Precision;
    sb1 Scale;
    ub1 Nullable;
    bool operator==(const TColumn&) const = default;
};
// Scale and Nullable are character types, which a stream would print as characters, hence the
// casts to int.
void PrintTo(const TColumn& C, std::ostream* Os)
{
    *Os << C.Name << " type " << C.Type << " size " << C.Size << " precision " << C.Precision
        << " scale " << int(C.Scale) << " nullable " << int(C.Nullable);
}

class DictionaryDump : public OciStandin
{
protected:
    void TearDown() override
    {
        // Stmt stays null when a test never reaches Describe, as in the library tests or after a
        // failed LoadDemo.
        if (Stmt) {
            EXPECT_EQ(OCIHandleFree(Stmt, OCI_HTYPE_STMT), OCI_SUCCESS);
        }
        OciStandin::TearDown();
    }

    // Builds a demo schema on a new database (alias NODB) as SYSTEM/MANAGER through the
    // runner, then logs on as its SCOTT.
    void LoadDemo(const std::string& Script)
    {
        // A fatal assertion only leaves the function it stands in, so the wrapper is needed here
        // and again around LoadDemo to stop the test itself.
        ASSERT_NO_FATAL_FAILURE(RunStandinSql("--create NODB"));
        ASSERT_NO_FATAL_FAILURE(
            RunStandinSql("SYSTEM/MANAGER@NODB \"" + TestExeDir() + "demo\\" + Script + "\""));
        ASSERT_EQ(Attach("NODB"), OCI_SUCCESS) << Record(Err, 1).Text;
        ASSERT_EQ(Logon("SCOTT", "TIGER"), OCI_SUCCESS) << Record(Err, 1).Text;
    }

    // Prepares Sql on a new statement and describes it without running it.
    std::vector<TColumn> Describe(const std::string& Sql)
    {
        std::vector<TColumn> columns;
        // Call Describe once per test: Stmt holds a single handle, and a second allocation would
        // overwrite the one TearDown has to free.
        EXPECT_EQ(Alloc(Stmt, OCI_HTYPE_STMT), OCI_SUCCESS);
        EXPECT_EQ(OCIStmtPrepare(St(), E(), reinterpret_cast<const OraText*>(Sql.data()),
                                 static_cast<ub4>(Sql.size()), OCI_NTV_SYNTAX, OCI_DEFAULT),
                  OCI_SUCCESS);
        if (OCIStmtExecute(S(), St(), E(), 0, 0, nullptr, nullptr, OCI_DESCRIBE_ONLY) != OCI_SUCCESS) {
            // ASSERT macros cannot be used in a function that returns a value, so the failure is
            // recorded and the empty list returned.
            ADD_FAILURE() << Record(Err, 1).Text;
            return columns;
        }
        ub4 count = 0;
        EXPECT_EQ(OCIAttrGet(Stmt, OCI_HTYPE_STMT, &count, nullptr, OCI_ATTR_PARAM_COUNT, E()), OCI_SUCCESS);
        // OCI numbers select-list items from 1, so the defines in Rows also pass i + 1.
        for (ub4 i = 1; i <= count; ++i) {
            void* param = nullptr;
            EXPECT_EQ(OCIParamGet(Stmt, OCI_HTYPE_STMT, E(), &param, i), OCI_SUCCESS);
            TColumn c{};
            char* name = nullptr;
            ub4 nameLen = 0;
            OCIAttrGet(param, OCI_DTYPE_PARAM, &name, &nameLen, OCI_ATTR_NAME, E());
            // OCI returns a pointer and a byte length, with no promise of a terminating zero, so
            // the name is copied by length.
            c.Name.assign(name ? name : "", name ? nameLen : 0);
            OCIAttrGet(param, OCI_DTYPE_PARAM, &c.Type, nullptr, OCI_ATTR_DATA_TYPE, E());
            OCIAttrGet(param, OCI_DTYPE_PARAM, &c.Size, nullptr, OCI_ATTR_DATA_SIZE, E());
            OCIAttrGet(param, OCI_DTYPE_PARAM, &c.Precision, nullptr, OCI_ATTR_PRECISION, E());
            OCIAttrGet(param, OCI_DTYPE_PARAM, &c.Scale, nullptr, OCI_ATTR_SCALE, E());
            OCIAttrGet(param, OCI_DTYPE_PARAM, &c.Nullable, nullptr, OCI_ATTR_IS_NULL, E());
            columns.push_back(c);
        }
        return columns;
    }

    // The rows of Sql, each its values joined by TAB (a NULL as nothing) and ended by a line feed.
    std::string Rows(const std::string& Sql)
    {
        std::vector<TColumn> columns = Describe(Sql);
        // Values holds one column's whole batch back to back: with Width 30, row 2 starts at byte
        // 60. Ind, Len and Code have one entry per row.
        struct TDefined
        {
            bool Long;
            ub4 Width;
            OCIDefine* Define = nullptr;
            std::vector<char> Values;
            std::vector<sb2> Ind;
            std::vector<ub2> Len, Code;
            std::vector<std::string> Pieces; // a LONG value per row, joined from its pieces
        };
        std::vector<TDefined> defined;
        for (size_t i = 0; i < columns.size(); ++i) {
            bool isLong = columns[i].Type == SQLT_LNG;
            ub2 disp = 0;
            void* param = nullptr;
            OCIParamGet(Stmt, OCI_HTYPE_STMT, E(), &param, static_cast<ub4>(i + 1));
            OCIAttrGet(param, OCI_DTYPE_PARAM, &disp, nullptr, OCI_ATTR_DISP_SIZE, E());
            // A number's text can be longer than its 22 bytes inside.
            ub4 width = columns[i].Type == 2 ? disp : columns[i].Size;
            TDefined d{isLong, width};
            d.Values.resize(isLong ? 0 : size_t(RowsPerFetch) * width);
            d.Ind.assign(RowsPerFetch, 0);
            d.Len.assign(RowsPerFetch, 0);
            d.Code.assign(RowsPerFetch, 0);
            d.Pieces.resize(RowsPerFetch);
            // A LONG gets no buffer here; OCI_DYNAMIC_FETCH makes the execute or fetch stop with
            // OCI_NEED_DATA and ask for one piece at a time. The other columns are converted to
            // text in Values.
            EXPECT_EQ(OCIDefineByPos(St(), &d.Define, E(), static_cast<ub4>(i + 1),
                                     isLong ? nullptr : d.Values.data(),
                                     isLong ? 0x7FFFFFFF : static_cast<sb4>(width),
                                     isLong ? SQLT_LNG : SQLT_CHR, d.Ind.data(), d.Len.data(),
                                     d.Code.data(), isLong ? OCI_DYNAMIC_FETCH : OCI_DEFAULT),
                      OCI_SUCCESS);
            // OCI now holds the addresses of these arrays. Moving a vector keeps its heap block,
            // so they stay valid, also when defined grows; a copy would leave OCI writing to freed
            // memory.
            defined.push_back(std::move(d));
        }

        std::string text;
        ub4 delivered = 0;
        bool executing = true;
        for (;;) {
            // Pieces are appended, so text left from the previous batch would run into the new
            // rows.
            for (TDefined& d : defined)
                for (std::string& p : d.Pieces)
                    p.clear();
            // A call that returned OCI_NEED_DATA must be repeated as the same call, so executing
            // stays true until the first batch is complete and only then gives way to fetches.
            auto call = [&] {
                return executing ? OCIStmtExecute(S(), St(), E(), RowsPerFetch, 0, nullptr, nullptr, OCI_DEFAULT)
                                 : OCIStmtFetch(St(), E(), RowsPerFetch, OCI_FETCH_NEXT, OCI_DEFAULT);
            };
            sword st = call();
            while (st == OCI_NEED_DATA) {
                void* h = nullptr;
                ub4 type = 0, iter = 0, idx = 0;
                ub1 inout = 0, piece = 0;
                EXPECT_EQ(OCIStmtGetPieceInfo(St(), E(), &h, &type, &inout, &iter, &idx, &piece), OCI_SUCCESS);
                TDefined* column = nullptr;
                // The handle OCI reports is the define handle, which is how a piece finds its
                // column.
                for (TDefined& d : defined)
                    if (d.Define == h)
                        column = &d;
                if (!column || iter >= RowsPerFetch) {
                    ADD_FAILURE() << "a piece for no LONG column, iteration " << iter;
                    return text;
                }
                char buffer[PieceSize];
                // Goes in as the buffer's capacity and comes back as the number of bytes
                // delivered.
                ub4 len = PieceSize;
                // The 9.2 client writes element `iteration` of the indicator and code arrays.
                EXPECT_EQ(OCIStmtSetPieceInfo(h, type, E(), buffer, &len, piece, column->Ind.data(),
                                              column->Code.data()),
                          OCI_SUCCESS);
                // The buffer is filled by this call, not by OCIStmtSetPieceInfo, so the append has
                // to follow it. It uses the iter of the piece just supplied, since st may already
                // ask for the next one.
                st = call();
                column->Pieces[iter].append(buffer, len);
            }
            if (st != OCI_SUCCESS && st != OCI_NO_DATA) {
                ADD_FAILURE() << Record(Err, 1).Text;
                return text;
            }
            // The row count is cumulative over the statement. For 40 rows it reads 16, 32 and 40,
            // so the batches give 16, 16 and 8 rows; for exactly 32, the third call adds none.
            ub4 total = 0;
            EXPECT_EQ(OCIAttrGet(Stmt, OCI_HTYPE_STMT, &total, nullptr, OCI_ATTR_ROW_COUNT, E()), OCI_SUCCESS);
            for (ub4 row = 0; row < total - delivered; ++row) {
                for (size_t i = 0; i < defined.size(); ++i) {
                    const TDefined& d = defined[i];
                    if (i)
                        text += '\t';
                    // An indicator of -1 marks a NULL. The TAB is already written, so later values
                    // keep their column position.
                    if (d.Ind[row] == -1)
                        continue;
                    // A nonzero column code reports trouble such as truncation, which would
                    // otherwise show only as a shorter value.
                    EXPECT_EQ(d.Code[row], 0) << "column " << i + 1 << " cut in row " << delivered + row + 1;
                    text += d.Long ? d.Pieces[row] : std::string(&d.Values[size_t(row) * d.Width], d.Len[row]);
                }
                text += '\n';
            }
            delivered = total;
            // Tested after the rows are added, because OCI_NO_DATA also comes with a last, partly
            // filled batch.
            if (st == OCI_NO_DATA)
                return text;
            executing = false;
        }
    }

    OCIStmt* St() const { return static_cast<OCIStmt*>(Stmt); }
    // Kept as void* so that its address can go to the handle allocation; St() gives the typed
    // view.
    void* Stmt = nullptr;
};

class DictionaryDumpKind : public DictionaryDump, public ::testing::WithParamInterface<TDumpCase> {};

TEST_P(DictionaryDumpKind, RowsMatchTheGoldenFile)
{
    const TDumpCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(LoadDemo(c.Script));
    // Kinds count from 1, the array from 0.
    std::string rows = Rows(DumpStatements[c.Kind - 1]);
    std::string name = std::string(c.Schema) + "-kind" + std::to_string(c.Kind) + ".txt";
    std::string golden = ReadFileBytes(TestExeDir() + "golden\\" + name);
    EXPECT_EQ(rows, golden) << name;
    if (rows != golden) {
        // An empty variable counts as unset, and the temporary folder is used instead.
        const char* out = std::getenv("LUMVAR_TEST_OUTPUT");
        WriteFileBytes(IncludeTrailingPathDelimiter(out && *out ? out : GetTempDir()) + "golden\\" + name, rows);
    }
}

INSTANTIATE_TEST_SUITE_P(Demo, DictionaryDumpKind, ::testing::ValuesIn(DumpCases()), DumpCaseName);

// Kind 1 the library's way: described through select items and fetched into define
// variables, all with the default data format and fetch parameters.
class DictionaryDumpLibrary : public DictionaryDump, public ::testing::WithParamInterface<TDumpCase> {};

TEST_P(DictionaryDumpLibrary, TableColumnsEqualTheGoldenRows)
{
    const TDumpCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(LoadDemo(c.Script));
    TLibraryRows result = FetchWithLibrary(Env, Err, Svc, DumpStatements[0]);
    EXPECT_EQ(result.Types, (std::vector<TOCIVarDataType>{otString, otString, otString, otString,
                                                           otString, otLong}));
    // Only DATA_DEFAULT, the LONG in last place, is expected in pieces.
    EXPECT_EQ(result.Piecewise, (std::vector<bool>{false, false, false, false, false, true}));
    std::string golden = ReadFileBytes(TestExeDir() + "golden\\" + c.Schema + "-kind1.txt");
    std::vector<std::vector<std::string>> expected = GoldenRows(golden, 6);
    // Also stops an empty golden file from matching an empty result.
    ASSERT_GT(expected.size(), 10u); // more than one fetch
    EXPECT_EQ(result.Rows, expected);
}

INSTANTIATE_TEST_SUITE_P(Demo, DictionaryDumpLibrary,
                         ::testing::Values(TDumpCase{"orcl", "orcl.sql", 1},
                                           TDumpCase{"demo-world", "demo-world.sql", 1}),
                         [](const ::testing::TestParamInfo<TDumpCase>& I) {
                             // Test names may not contain a hyphen, so "demo-world" cannot serve
                             // as it is.
                             return std::string(I.param.Schema) == "orcl" ? "Orcl" : "DemoWorld";
                         });

// The library sizes its buffers and reads its fields by this describe.
TEST_F(DictionaryDump, TableColumnsDescribe)
{
    ASSERT_EQ(LogonScott(), OCI_SUCCESS) << Record(Err, 1).Text;
    // Values follow the member order of TColumn: type 1 is character data and 8 is LONG, whose
    // size is 0, so Rows cannot size a buffer from it.
    std::vector<TColumn> expected = {
        {"TABLE_NAME", 1, 30, 0, 0, 0},
        {"COLUMN_NAME", 1, 30, 0, 0, 0},
        {"LPAD(TO_CHAR(COLUMN_ID),3,'0')", 1, 3, 0, 0, 1},
        {"NULL?", 1, 8, 0, 0, 1},
        {"型", 1, 189, 0, 0, 1},
        {"DATA_DEFAULT", 8, 0, 0, 0, 1},
    };
    EXPECT_EQ(Describe(DumpStatements[0]), expected);
}

} // namespace
