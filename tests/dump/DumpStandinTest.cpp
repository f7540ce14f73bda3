// The dumps over the stand-in client: the fixture schemas are built by standin-sql.exe from
// the scripts beside this test, each kind's rows are fetched the access library's way and laid
// out by the dump frame, and the text must equal the work file written by hand for it.
#include "OciLibraryRows.h"
#include "OciStandinFixture.h"

#include "TestFiles.h"
#include "dump/DictionaryDump.h"
#include "editor/EditorLines.h"

#include <ostream>
#include <string>

namespace {

// All rows of a statement, fetched at the open as the dump form's query fetches them.
class TLibraryRowSource : public TDumpRowSource
{
public:
    TLibraryRowSource(OCIEnv* Env, void* Err, void* Svc) : FEnv(Env), FErr(Err), FSvc(Svc) {}

    void Open(const std::string& Statement) override
    {
        FRows = FetchWithLibrary(FEnv, FErr, FSvc, Statement);
        FRow = 0;
    }
    bool Eof() override { return FRow >= FRows.Rows.size(); }
    void Next() override { ++FRow; }
    std::string Text(int Index) override { return FRows.Rows.at(FRow).at(static_cast<size_t>(Index)); }
    void Close() override {}
    void BindMemo(const std::string& FieldName) override
    {
        FMemo = -1;
        for (size_t i = 0; i < FRows.Names.size(); ++i)
            if (FRows.Names[i] == FieldName)
                FMemo = static_cast<int>(i);
        if (FMemo < 0)
            ADD_FAILURE() << "no field " << FieldName;
    }
    void UnbindMemo() override { FMemo = -1; }
    std::string MemoText() override { return FMemo < 0 ? std::string() : Text(FMemo); }

private:
    OCIEnv* FEnv;
    void *FErr, *FSvc;
    TLibraryRows FRows;
    size_t FRow = 0;
    int FMemo = -1;
};

struct TSchemaCase
{
    const char* Schema; // dump-<schema>.sql makes it, <schema>-kind<N>.txt is its dump
    const char* User;
    int Kind;
};
void PrintTo(const TSchemaCase& C, std::ostream* Os) { *Os << C.Schema << " kind " << C.Kind; }

class DumpStandin : public OciStandin, public ::testing::WithParamInterface<TSchemaCase>
{
protected:
    static std::string Fixtures() { return TestExeDir() + "dumpfixtures\\"; }

    // A new database (alias NODB) with the schema made by its script as SYSTEM/MANAGER, then
    // a session of its user, whose password is the user name.
    void LoadSchema(const TSchemaCase& C)
    {
        ASSERT_NO_FATAL_FAILURE(RunStandinSql("--create NODB"));
        ASSERT_NO_FATAL_FAILURE(RunStandinSql("SYSTEM/MANAGER@NODB \"" + Fixtures() + "dump-" + C.Schema + ".sql\""));
        ASSERT_EQ(Attach("NODB"), OCI_SUCCESS) << Record(Err, 1).Text;
        ASSERT_EQ(Logon(C.User, C.User), OCI_SUCCESS) << Record(Err, 1).Text;
    }
};

TEST_P(DumpStandin, EqualsTheWorkFileWrittenByHand)
{
    const TSchemaCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(LoadSchema(c));
    TLibraryRowSource source(Env, Err, Svc);
    TEditorStrings lines;
    RunDictionaryDump(c.Kind, source, lines);
    std::string name = std::string(c.Schema) + "-kind" + std::to_string(c.Kind) + ".txt";
    std::string expected = ReadFileBytes(Fixtures() + name);
    std::string text = lines.Text();
    EXPECT_EQ(text, expected) << name;
    if (text != expected) {
        const char* out = std::getenv("LUMVAR_TEST_OUTPUT");
        WriteFileBytes(IncludeTrailingPathDelimiter(out && *out ? out : GetTempDir()) + "dump\\" + name, text);
    }
}

std::vector<TSchemaCase> SchemaCases()
{
    std::vector<TSchemaCase> cases;
    for (int kind = 1; kind <= 6; ++kind) {
        cases.push_back({"schema", "DUMPTEST", kind});
        cases.push_back({"empty", "EMPTY", kind});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Fixtures, DumpStandin, ::testing::ValuesIn(SchemaCases()),
                         [](const ::testing::TestParamInfo<TSchemaCase>& I) {
                             return (std::string(I.param.Schema) == "schema" ? "Schema" : "Empty") +
                                    std::string("Kind") + std::to_string(I.param.Kind);
                         });

} // namespace
