// Statements nested deeper than the stand-in walks are refused with a server's error, never by
// exhausting the stack or the heap.
#include "EngineFixture.h"
#include "StandinTranslate.h"

#include <windows.h>

#include <functional>

using namespace Standin;

namespace {

std::string Repeat(const std::string& S, int N)
{
    std::string r;
    for (int i = 0; i < N; ++i)
        r += S;
    return r;
}

// N levels around Inner: Open before it, Close after it.
std::string Nested(const std::string& Open, const std::string& Inner, const std::string& Close, int N)
{
    return Repeat(Open, N) + Inner + Repeat(Close, N);
}

// 1 Op 1 Op ... with N terms.
std::string Chain(const std::string& Op, int N)
{
    return "1" + Repeat(Op + "1", N - 1);
}

struct TNestCase
{
    const char* Name;
    std::function<std::string(int)> Sql;
    int Deepest;        // a depth that runs
    const char* Result; // its single value
};
void PrintTo(const TNestCase& C, std::ostream* Os) { *Os << C.Name; }

class NestingTest : public EngineTest
{
protected:
    // Compiles and runs a statement on a thread with a default-sized stack (1 MB), as a
    // client's worker thread would: its first value ("ran" for no row), or "ORA-nnnnn" and
    // the error's offset.
    std::string Outcome(const std::string& Sql, size_t* Offset = nullptr)
    {
        TWork work{&Session, &Sql, {}, 0};
        HANDLE thread = CreateThread(nullptr, 1 << 20, Work, &work, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
        EXPECT_NE(thread, nullptr);
        WaitForSingleObject(thread, INFINITE);
        CloseHandle(thread);
        if (Offset)
            *Offset = work.Offset;
        return work.Result;
    }

private:
    struct TWork
    {
        TSession* Session;
        const std::string* Sql;
        std::string Result;
        size_t Offset;
    };
    static DWORD WINAPI Work(LPVOID P)
    {
        TWork& w = *static_cast<TWork*>(P);
        try {
            auto stmt = Compile(*w.Session, *w.Sql);
            stmt->Run(std::vector<TValue>(stmt->Placeholders().size()));
            std::vector<TValue> row;
            w.Result = stmt->IsQuery() && stmt->Next(row) && !row.empty() ? Text(row[0]) : "ran";
        } catch (const EOra& e) {
            char code[16];
            snprintf(code, sizeof code, "ORA-%05d", static_cast<int>(e.Code));
            w.Result = code;
            w.Offset = e.Offset;
        }
        return 0;
    }
};

class NestingCase : public NestingTest, public ::testing::WithParamInterface<TNestCase>
{
protected:
    void SetUp() override
    {
        NestingTest::SetUp();
        Run("CREATE TABLE EMP (EMPNO NUMBER(4))");
    }
};

TEST_P(NestingCase, RunsWithinTheLimitAndIsRefusedBeyondIt)
{
    const TNestCase& c = GetParam();
    EXPECT_EQ(Outcome(c.Sql(c.Deepest)), c.Result);
    EXPECT_EQ(Outcome(c.Sql(kMaxNesting + 2)), "ORA-03001");
    EXPECT_EQ(Outcome(c.Sql(10000)), "ORA-03001");
}

std::string Select(const std::string& Expr)
{
    return "SELECT " + Expr + " FROM DUAL";
}

INSTANTIATE_TEST_SUITE_P(Roads, NestingCase, ::testing::Values(
    TNestCase{"parentheses", [](int n) { return Select(Nested("(", "1", ")", n)); }, 250, "1"},
    TNestCase{"unary minus", [](int n) { return Select(Nested("- ", "1", "", n)); }, 250, "1"},
    TNestCase{"function calls", [](int n) { return Select(Nested("ABS(", "-1", ")", n)); }, 250, "1"},
    TNestCase{"sum", [](int n) { return Select(Chain(" + ", n)); }, 250, "250"},
    TNestCase{"product", [](int n) { return Select(Chain(" * ", n)); }, 250, "1"},
    TNestCase{"concatenation", [](int n) { return "SELECT LENGTH(" + Chain(" || ", n) + ") FROM DUAL"; }, 250, "250"},
    TNestCase{"NOT", [](int n) { return "SELECT 1 FROM DUAL WHERE " + Nested("NOT ", "1 = 1", "", n / 2 * 2); }, 250, "1"},
    TNestCase{"conditions in parentheses", [](int n) { return "SELECT 1 FROM DUAL WHERE " + Nested("(", "1 = 1", ")", n); }, 250, "1"},
    TNestCase{"operand in parentheses", [](int n) { return "SELECT 1 FROM DUAL WHERE " + Nested("(", "1", ")", n) + " = 1"; }, 250, "1"},
    TNestCase{"CASE", [](int n) { return Select(Nested("CASE WHEN 1 = 1 THEN ", "1", " END", n)); }, 120, "1"},
    TNestCase{"scalar subqueries", [](int n) { return Nested("SELECT (", "SELECT 1 FROM DUAL", ") FROM DUAL", n); }, 80, "1"},
    TNestCase{"inline views", [](int n) { return Nested("SELECT * FROM (", "SELECT 1 FROM DUAL", ")", n); }, 120, "1"},
    TNestCase{"EXISTS", [](int n) { return Nested("SELECT 1 FROM DUAL WHERE EXISTS (", "SELECT 1 FROM DUAL", ")", n); }, 40, "1"},
    TNestCase{"set operations", [](int n) { return Repeat("(", n) + "SELECT 1 FROM DUAL" + Repeat(" UNION SELECT 1 FROM DUAL)", n); }, 120, "1"},
    TNestCase{"PL/SQL block", [](int n) { return "BEGIN :x := " + Nested("(", "1", ")", n) + "; END;"; }, 250, "ran"},
    TNestCase{"view", [](int n) { return "CREATE OR REPLACE VIEW V AS SELECT " + Nested("(", "EMPNO", ")", n) + " FROM EMP"; }, 250, "ran"}));

// Conditions chained by AND or OR at one level nest no deeper however many there are, as on a
// server; a chain inside the deepest parentheses that run still runs.
TEST_F(NestingTest, AFlatChainOfConditionsIsNoNesting)
{
    Run("CREATE TABLE EMP (EMPNO NUMBER(4))");
    Run("INSERT INTO EMP VALUES (7)");
    const std::string chains[] = {
        Repeat("1 = 1 AND ", 299) + "EMPNO = 7",
        Repeat("1 = 0 OR ", 299) + "EMPNO = 7",
        Repeat("EMPNO = 7 AND (1 = 0 OR 2 = 2) AND ", 5000) + "EMPNO > 6",
        Repeat("EMPNO = 0 OR EMPNO = 1 AND 1 = 0 OR ", 5000) + "1 = 1 AND EMPNO = 7",
    };
    for (const std::string& chain : chains) {
        SCOPED_TRACE(chain.substr(0, 40));
        EXPECT_EQ(Outcome("SELECT EMPNO FROM EMP WHERE " + chain), "7");
        EXPECT_EQ(Outcome("SELECT EMPNO FROM EMP WHERE NOT (" + chain + ")"), "ran");
        EXPECT_EQ(Outcome("SELECT CASE WHEN " + chain + " THEN 'yes' END FROM EMP"), "yes");
        EXPECT_EQ(Outcome("SELECT EMPNO FROM EMP WHERE " + Nested("(", chain, ")", 240)), "7");
    }
}

// A DECODE's expression is written once for each search: nested, the SQLite text would grow
// as the power of the depth.
TEST_F(NestingTest, RepeatedOperandsAreBoundedInSize)
{
    std::string decode = "1";
    for (int i = 0; i < 40; ++i)
        decode = "DECODE(" + decode + ", 1, 1, 2, 2, 3, 3, 4, 4)";
    EXPECT_EQ(Outcome(Select(decode)), "ORA-03001");
    std::string between = "1";
    for (int i = 0; i < 40; ++i)
        between = "CASE WHEN " + between + " BETWEEN 0 AND 2 THEN 1 END";
    EXPECT_EQ(Outcome(Select(between)), "ORA-03001");
    EXPECT_EQ(Outcome(Select("DECODE(DECODE(1, 1, 2), 2, 'two')")), "two");
}

// The error names the place where the statement became too deep.
TEST_F(NestingTest, TheErrorPointsWhereTheLimitIsCrossed)
{
    size_t offset = 0;
    std::string sql = Select(Nested("(", "1", ")", 1000));
    EXPECT_EQ(Outcome(sql, &offset), "ORA-03001");
    EXPECT_GT(offset, 200u);
    EXPECT_LT(offset, 300u);
}

} // namespace
