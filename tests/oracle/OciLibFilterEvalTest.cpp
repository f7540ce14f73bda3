// Evaluation of expressions and the function table, on the test data set.
#include "oracle/OciLibFilter.h"

#include "ExprTestDataSet.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <string>
#include <thread>

namespace {

// EvalClock is a plain function and takes no argument, so the time it returns has to live outside
// the fixture.
TDateTime gEvalNow;
TDateTime EvalClock() { return gEvalNow; }

// Holds one row and a fixed clock, so that each expression has one exact expected text. Eval turns
// a value or an error into such a text, and the tables of cases compare it.
class ExprEvalTest : public ::testing::Test
{
protected:
    ExprEvalTest()
    {
        // The order of the fields is the order of the values in the row; tests reach into the row
        // by position, such as 2 for D, 3 for N and 4 for ID.
        DS.AddField("A", ftFloat);
        DS.AddField("B", ftString);
        DS.AddField("D", ftDateTime);
        DS.AddField("N", ftFloat);
        DS.AddField("ID", ftInteger);
        // N is null so that the rules for unknown values can be tested on a real field, and D is
        // the last day of a 31-day month with a time of day, for the month functions.
        DS.Rows.push_back({Variant(7.0), Variant("ABCDEF"),
                           Variant::FromDate(EncodeDateTime(2026, 1, 31, 10, 30, 15, 0)),
                           Variant::Null(), Variant(7)});
        gEvalNow = EncodeDateTime(2026, 12, 13, 9, 15, 0, 0);
        SetExprClock(EvalClock);
    }
    ~ExprEvalTest() override { SetExprClock(nullptr); }

    // A value as text: Null, 'text', a date, or a number; the message of an error.
    static std::string Text(const Variant& V)
    {
        if (V.IsNull() || V.IsEmpty())
            return "Null";
        // Quotes keep text apart from numbers: TO_CHAR(1.5) has to give '1.5', while
        // TO_NUMBER('12.5') has to give 12.5 without quotes.
        if (V.VarType() == varString)
            return "'" + V.AsString() + "'";
        if (V.VarType() == varDate)
            return FormatDateTime("yyyy/mm/dd hh:nn:ss", V.AsDate());
        return V.AsString();
    }

    std::string Eval(const std::string& Text_, uint8_t Flags = pfArithmetic | pfAssign,
                     TFilterOptions Options = 0)
    {
        try {
            return Text(Parser.ParseExpression(&DS, Text_, "", Flags, Options)->Evaluate());
        } catch (const Exception& e) {
            return "! " + e.Message();
        }
    }

    TExprTestDataSet DS;
    TOCIExpressionParser Parser;
};

struct EvalCase
{
    const char* text;
    const char* expected;
};

TEST_F(ExprEvalTest, Functions)
{
    // Positions and lengths count bytes, so '表a' has length 3. With a negative start INSTR
    // searches backwards: in 'CORPORATE FLOOR' -3 is position 13, and of the matches at 5 and 2
    // going down, the second is 2. TRANSLATE('abcd', 'abc', 'xy') turns a into x and b into y, and
    // drops c, which has no partner. ROUND goes to the even neighbour on a half, 2.5 to 2 and 3.5
    // to 4. LPAD('a', 4, '表') has three bytes to fill: one 表 and a space.
    const EvalCase cases[] = {
        {"UPPER('abc')", "'ABC'"},
        {"UPPER('表abc')", "'表ABC'"},
        {"LOWER('ABC')", "'abc'"},
        {"LOWER(NULL)", "Null"},
        {"SUBSTR('abcdef', -2)", "'ef'"},
        {"SUBSTR('abcdef', 2, 0)", "Null"},
        {"SUBSTRING('abcdef', 2, 3)", "'bcd'"},
        {"SUBSTR('abc', 9)", "Null"},
        {"TRIM('  ab  ')", "'ab'"},
        {"TRIM('   ')", "Null"},
        {"TRIMLEFT('xxabx', 'x')", "'abx'"},
        {"TRIMRIGHT('xxabx', 'x')", "'xxab'"},
        {"LTRIM('  a')", "'a'"},
        {"RTRIM('a  ')", "'a'"},
        {"TRIM('表a表', '表')", "'a'"},
        {"YEAR(D)", "2026"},
        {"MONTH(D)", "1"},
        {"DAY(D)", "31"},
        {"HOUR(D)", "10"},
        {"MINUTE(D)", "30"},
        {"SECOND(D)", "15"},
        {"GETDATE()", "2026/12/13 09:15:00"},
        {"SYSDATE", "2026/12/13 09:15:00"},
        {"TODAY", "2026/12/13 09:15:00"},
        {"DATE(D)", "2026/01/31 00:00:00"},
        {"TIME(D)", "1899/12/30 10:30:15"},
        {"ABS(-2.5)", "2.5"},
        {"CEIL(2.1)", "3"},
        {"FLOOR(-2.1)", "-3"},
        {"COS(0)", "1"},
        {"COSH(0)", "1"},
        {"EXP(0)", "1"},
        {"LN(1)", "0"},
        {"SIN(0)", "0"},
        {"SINH(0)", "0"},
        {"SQRT(16)", "4"},
        {"TAN(0)", "0"},
        {"TANH(0)", "0"},
        {"LOG(10, 1000)", "3"},
        {"MOD(7, 0)", "7"},
        {"MOD(7, 3)", "1"},
        {"MOD(-7, 3)", "-1"},
        {"MOD(7.5, 2)", "1.5"},
        {"POWER(2, 10)", "1024"},
        {"ROUND(2.5)", "2"},
        {"ROUND(3.5, 7)", "4"},
        {"TRUNC(-2.7)", "-2"},
        {"TRUNC(2.7, 1)", "2"},
        {"SIGN(-5)", "-1"},
        {"SIGN(0)", "0"},
        {"ROWNUM", "1"},
        {"CHR(65)", "'A'"},
        {"ASCII('A')", "65"},
        {"LENGTH('表a')", "3"},
        {"CONCAT('a', 'b')", "'ab'"},
        {"CONCAT(NULL, 'b')", "'b'"},
        {"CONCAT('a', '')", "'a'"},
        {"INITCAP('hello wORLD')", "'Hello WORLD'"},
        {"INITCAP('a1b c')", "'A1B C'"},
        {"LPAD('ab', 5, 'xy')", "'xyxab'"},
        {"RPAD('ab', 5)", "'ab   '"},
        {"LPAD('ab', 1)", "'ab'"},
        {"REPLACE('abc', 'b')", "'ac'"},
        {"REPLACE('abc', NULL, 'x')", "'abc'"},
        {"TRANSLATE('abcd', 'abc', 'xy')", "'xyd'"},
        {"SOUNDEX('Robert')", "'R163'"},
        {"SOUNDEX('Tymczak')", "'T522'"},
        {"SOUNDEX('123')", "'0000'"},
        {"SOUNDEX('   ')", "Null"},
        {"INSTR('abcabc', 'b', 1, 2)", "5"},
        {"INSTR('abc', 'x')", "0"},
        {"INSTR('aaa', 'aa', 1, 2)", "0"},
        {"INSTR('CORPORATE FLOOR', 'OR', -3, 2)", "2"},
        {"INSTR('CORPORATE FLOOR', 'OR', 3)", "5"},
        {"INSTR('abc', 'c', 10)", "0"},
        {"INSTR('abc', 'a', -10)", "0"},
        {"INSTR('abc', 'b', 1, 0)", "Null"},
        {"INSTR('abc', 'b', NULL)", "Null"},
        {"ADD_MONTHS(D, -2)", "2025/11/30 00:00:00"},
        {"MONTHS_BETWEEN(TO_DATE('2026/03/15'), TO_DATE('2026/01/15'))", "2"},
        {"LAST_DAY(TO_DATE('2024/02/10'))", "2024/02/29 00:00:00"},
        {"LAST_DAY(TO_DATE('2100/02/10'))", "2100/02/28 00:00:00"},
        {"LAST_DAY(D)", "2026/01/31 10:30:15"},
        {"FIRST_DAY(D)", "2026/01/01 10:30:15"},
        {"NEXT_DAY(D, 'no such day')", "Null"},
        {"TO_CHAR(1.5)", "'1.5'"},
        {"TO_CHAR(1234.5, '#,##0.00')", "'1,234.50'"},
        {"TO_CHAR(D, 'yyyymmdd')", "'20260131'"},
        {"TO_CHAR(D)", "'2026/01/31 10:30:15'"},
        {"TO_DATE('31/01/2026', 'DD/MM/YYYY')", "2026/01/31 00:00:00"},
        {"TO_NUMBER('12.5')", "12.5"},
        {"DECODE(2, 1, 'a', 2, 'b')", "'b'"},
        {"DECODE(3, 1, 'a')", "3"},
        {"DECODE(3, 1, 'a', 'z')", "'z'"},
        {"DECODE('x', 1, 'a', 'z')", "'z'"},
        {"IIF(A > 1, 'big', 'small')", "'big'"},
        {"IF(N > 1, 'a', 'b')", "Null"},
        {"NVL('', 'x')", "'x'"},
        {"NVL(N, 5)", "5"},
        {"NVL('a', 'x')", "'a'"},
        {"GREATEST(1, 3, 2)", "3"},
        {"LEAST('b', 'a')", "'a'"},
        {"GREATEST(1, NULL)", "Null"},
        // Null for a data set that is no Oracle data set.
        {"NEXTVAL('EMP_SEQ')", "Null"},
        {"CURRVAL('EMP_SEQ')", "Null"},
        // Fault 4: one pass, continuing after each inserted text; an empty pad gives Null.
        {"REPLACE('a', 'a', 'aa')", "'aa'"},
        {"REPLACE('aab', 'ab', 'b')", "'ab'"},
        {"REPLACE('aaaa', 'a', 'aa')", "'aaaaaaaa'"},
        {"LPAD('ab', 5, '')", "Null"},
        {"RPAD('ab', 5, NULL)", "Null"},
        // Fault 5: never inside a double-byte character (表 is $95 $5C).
        {"REPLACE('表示', '\\', '/')", "'表示'"},
        {"REPLACE('a\\表\\', '\\', '/')", "'a/表/'"},
        {"INSTR('表\\', '\\')", "3"},
        {"INSTR('表\\表', '\\', -1)", "3"},
        // ア is $83 $41, ソ $83 $5C: their trail bytes match nothing, before or after a match.
        {"REPLACE('アAア', 'A', 'x')", "'アxア'"},
        {"INSTR('アA', 'A')", "3"},
        {"INSTR('ソ\\ソ\\', '\\', 1, 2)", "6"},
        {"INSTR('ソ\\ソ', '\\', -1)", "3"},
        {"TRANSLATE('表示\\', '\\', '/')", "'表示/'"},
        {"RTRIM('表', '\\')", "'表'"},
        {"SUBSTR('表示', 2)", "'示'"},
        {"SUBSTR('表示', 1, 3)", "'表'"},
        {"LPAD('a', 4, '表')", "'表 a'"},
        {"RPAD('a', 4, '表')", "'a表 '"},
        // Fault 12: whole results outside 32 bits are not wrapped.
        {"CEIL(1000000000000)", "1000000000000"},
        {"FLOOR(-3000000000.5)", "-3000000001"},
        {"MOD(10000000000, 3)", "1"},
        // Errors.
        {"TO_DATE('x')", "! 'x' は正しい日付ではありません"},
        {"SQRT(-1)", "! 無効な浮動小数点演算です"},
        {"TO_NUMBER('x')", "! String型から Double 型へのバリアント型変換はできません"},
    };
    // Collects the outermost function of each case; a function that appears only as an argument
    // does not count as tested.
    std::set<std::string> names;
    for (const EvalCase& c : cases) {
        EXPECT_EQ(Eval(c.text), c.expected) << c.text;
        std::string t = c.text;
        names.insert(t.substr(0, t.find('(')));
    }
    // The aggregates, in an aggregate expression.
    for (const char* text : {"SUM(A)", "AVG(A)", "MIN(A)", "MAX(A)", "COUNT(*)"}) {
        // These functions are expected to be known but to answer with this message, letter for
        // letter; their names still go into the set so that the check at the end finds them.
        EXPECT_EQ(Eval(text, pfArithmetic | pfAggregate), "! Aggregate functions jet not ready !")
            << text;
        std::string t = text;
        names.insert(t.substr(0, t.find('(')));
    }
    // NEXT_DAY by the locale's day names: 31 January 2026 is a Saturday.
    const std::string monday = LongDayNames(2).substr(0, 2);
    // Two bytes of the day's name are enough for the lookup, one double-byte character or two
    // letters; the first Monday after D is 2 February, and D's time is kept.
    EXPECT_EQ(Eval("NEXT_DAY(D, '" + monday + "')"), "2026/02/02 10:30:15");
    // Adding a function to the table means changing this number and adding a case that names it,
    // or the loop below reports it as untested.
    EXPECT_EQ(ExprFunctionCount(), 71);
    for (int i = 0; i < ExprFunctionCount(); ++i)
        EXPECT_TRUE(names.count(ExprFunctionName(i))) << ExprFunctionName(i) << " untested";
}

TEST_F(ExprEvalTest, WholeResultsKeepAKindThatHoldsThem)
{
    // 1000000000000 does not fit in 32 bits, whose largest signed value is 2147483647, so the
    // result must come as a 64-bit integer; a length is small and keeps the ordinary integer kind.
    auto expr = Parser.ParseExpression(&DS, "CEIL(1000000000000)", "", pfArithmetic | pfAssign, 0);
    Variant v = expr->Evaluate();
    EXPECT_EQ(v.VarType(), varInt64);
    EXPECT_EQ(v.AsInt64(), 1000000000000);
    v = Parser.ParseExpression(&DS, "LENGTH('abc')", "", pfArithmetic | pfAssign, 0)->Evaluate();
    EXPECT_EQ(v.VarType(), varInteger);
}

// Fault 7: ADD_MONTHS at the end of a month.
TEST_F(ExprEvalTest, AddMonthsKeepsToTheTargetMonthsLastDay)
{
    // The time of D, 10:30:15, is dropped. Day 31 does not exist in the target month, so the last
    // day is taken: 28 in February 2026, 29 in the leap year 2024.
    EXPECT_EQ(Eval("ADD_MONTHS(D, 1)"), "2026/02/28 00:00:00");
    EXPECT_EQ(Eval("ADD_MONTHS(TO_DATE('2024/01/31'), 1)"), "2024/02/29 00:00:00");
    EXPECT_EQ(Eval("ADD_MONTHS(TO_DATE('2026/03/31'), 1)"), "2026/04/30 00:00:00");
    EXPECT_EQ(Eval("ADD_MONTHS(TO_DATE('2026/03/31'), -13)"), "2025/02/28 00:00:00");
}

struct ConditionCase
{
    const char* text;
    TFilterOptions options;
    const char* expected; // True, False or Null
};

// Null stands for unknown here. It decides nothing by itself, but a certain operand can: False
// settles an AND and True settles an OR, on whichever side it stands.
TEST_F(ExprEvalTest, ConditionsFollowSqlsRulesForNull)
{
    const TFilterOptions ci = foCaseInsensitive, np = foNoPartialCompare;
    // B = 'ABC*' is a prefix test because the star ends the right operand; on the left it is
    // ordinary text. A is 7: IN (1, NULL) is unknown since the null might match, IN (7, NULL) is
    // True, and BETWEEN 8 AND N is False because 7 is already below 8. B > 'abc' is False since
    // capitals sort before small letters; with case ignored, the longer text is greater. D less 30
    // January is about 1.44 days, hence more than 1.
    const ConditionCase cases[] = {
        // '=' and its prefix forms.
        {"B = 'ABC*'", 0, "True"},
        {"'ABCDEF' = 'ABC*'", 0, "True"},
        {"'AB' = 'ABC*'", 0, "False"},
        {"'ABC' = 'ABCDEF'", 0, "False"},
        {"'ABC*' = 'ABCDEF'", 0, "False"},
        {"B = 'abc*'", 0, "False"},
        {"B = 'abc*'", ci, "True"},
        {"B = 'ABC*'", np, "False"},
        // Fault 8: case ignored with or without the no-partial option.
        {"B = 'abcdef'", ci, "True"},
        {"B = 'abcdef'", ci | np, "True"},
        {"B = 'abcdef'", np, "False"},
        {"B > 'abc'", 0, "False"},
        {"B > 'abc'", ci, "True"},
        {"B <> 'abcdef'", ci | np, "False"},
        // Fault 8: a null operand makes a comparison unknown; '=' of two nulls holds.
        {"N = 1", 0, "Null"},
        {"N <> 1", 0, "Null"},
        {"N > 1", 0, "Null"},
        {"N <= 1", 0, "Null"},
        {"N = NULL", 0, "True"},
        {"N = NULL", np, "True"},
        {"N IN (1, 2)", 0, "Null"},
        {"A IN (1, NULL)", 0, "Null"},
        {"A IN (7, NULL)", 0, "True"},
        {"A NOT IN (1, 2)", 0, "True"},
        {"A NOT IN (1, NULL)", 0, "Null"},
        {"N IN (NULL)", 0, "Null"},
        {"B IN ('ABC*')", 0, "False"},
        {"B IN ('x', 'abcdef')", 0, "False"},
        {"B IN ('x', 'abcdef')", ci, "True"},
        {"N BETWEEN 1 AND 2", 0, "Null"},
        {"A BETWEEN 1 AND N", 0, "Null"},
        {"A BETWEEN 8 AND N", 0, "False"},
        {"A BETWEEN 1 AND 7", 0, "True"},
        {"A NOT BETWEEN 8 AND 9", 0, "True"},
        {"N NOT BETWEEN 8 AND 9", 0, "Null"},
        {"N = 1 AND A = 8", 0, "False"},
        {"N = 1 AND A = 7", 0, "Null"},
        {"A = 8 AND N = 1", 0, "False"},
        {"N = 1 OR A = 7", 0, "True"},
        {"N = 1 OR A = 8", 0, "Null"},
        {"A = 7 OR N = 1", 0, "True"},
        {"NOT (N = 1)", 0, "Null"},
        {"NOT (A = 7)", 0, "False"},
        {"A = ANY (1, 7)", 0, "True"},
        {"A = ANY (1, N)", 0, "Null"},
        {"A > ALL (1, 8)", 0, "False"},
        {"A > ALL (1, 2)", 0, "True"},
        {"A > ALL (1, N)", 0, "Null"},
        // LIKE keeps its rule: a null operand gives False (NOT LIKE True).
        {"B LIKE 'ABC%'", 0, "True"},
        {"B LIKE 'abc%'", 0, "False"},
        {"B LIKE 'abc%'", ci, "True"},
        {"'x' LIKE '_'", 0, "True"},
        {"'x%' LIKE 'x\\%' ESCAPE '\\'", 0, "True"},
        {"'xy' LIKE 'x\\%' ESCAPE '\\'", 0, "False"},
        {"N LIKE 'a%'", 0, "False"},
        {"N NOT LIKE 'a%'", 0, "True"},
        {"N IS NULL", 0, "True"},
        {"A IS NOT NULL", 0, "True"},
        {"UPPER(N) IS NULL", 0, "True"},
        {"'' IS NULL", 0, "True"},
        // Arithmetic.
        {"A * 2 + 1 = 15", 0, "True"},
        {"A / 2 = 3.5", 0, "True"},
        {"B || 'X' = 'ABCDEFX'", 0, "True"},
        {"N + 1 = 1", 0, "Null"},
        {"D + 1 > D", 0, "True"},
        {"D - TO_DATE('2026/01/30') > 1", 0, "True"},
    };
    for (const ConditionCase& c : cases) {
        std::string r = Eval(c.text, pfFilter, c.options);
        EXPECT_EQ(r, c.expected) << c.text << " / options " << c.options;
    }
    // A constraint fails only on False; a filter passes only on True.
    EXPECT_TRUE(ExprIsFalse(Variant(false)));
    // For this row N = 1 gives Null: a constraint would let the row stay, while a filter would
    // leave it out.
    EXPECT_FALSE(ExprIsFalse(Variant::Null()));
    EXPECT_FALSE(ExprIsTrue(Variant::Null()));
    EXPECT_TRUE(ExprIsTrue(Variant(true)));
}

TEST_F(ExprEvalTest, PartialFlagAsksForAPrefixMatch)
{
    auto expr = Parser.ParseExpression(&DS, "B = 'ABC'", "", pfFilter, 0);
    EXPECT_FALSE(ExprIsTrue(expr->Evaluate()));
    // Set on the root after parsing, with the same expression evaluated again, so the flag has to
    // be read at evaluation and not fixed by the parser.
    expr->Root()->Partial = true;
    EXPECT_TRUE(ExprIsTrue(expr->Evaluate()));
}

TEST_F(ExprEvalTest, DefaultValuesAreAssignedToTheTarget)
{
    // The third argument names the field to fill. Evaluate writes the value into the current row,
    // so the test looks at the row and not at the result.
    auto expr = Parser.ParseExpression(&DS, "SYSDATE", "D", pfDefault, 0);
    expr->Evaluate();
    EXPECT_EQ(Text(DS.Rows[0][2]), "2026/12/13 09:15:00");
    expr = Parser.ParseExpression(&DS, "A * 12", "N", pfDefault, 0);
    expr->Evaluate();
    EXPECT_EQ(Text(DS.Rows[0][3]), "84");
    // The type is checked while parsing: text for a number field throws before anything is
    // evaluated, whereas NULL is accepted for the same field.
    EXPECT_THROW(Parser.ParseExpression(&DS, "'x'", "A", pfDefault, 0), EDatabaseError);
    EXPECT_NO_THROW(Parser.ParseExpression(&DS, "NULL", "A", pfDefault, 0));
}

// Fault 2: long OR chains and sums are walked along their left spine.
TEST_F(ExprEvalTest, LongChainsEvaluateWithoutDeepRecursion)
{
    // Joined from the left, 50000 terms make a tree about as deep as it has terms; one nested call
    // per level could exhaust the stack.
    std::string ors = "ID = 0";
    for (int i = 1; i < 50000; ++i)
        ors += " OR ID = " + std::to_string(i);
    EXPECT_EQ(Eval(ors, pfFilter), "True");
    EXPECT_EQ(Eval(ors + " OR ID = 7", pfFilter), "True");
    // 60000 lies outside 0 to 49999, so no term matches and the chain has to be walked to its end.
    DS.Rows[0][4] = Variant(60000);
    EXPECT_EQ(Eval(ors, pfFilter), "False");
    // One A and 49999 additions of it make 50000 times 7, or 350000.
    std::string sum = "A";
    for (int i = 1; i < 50000; ++i)
        sum += " + A";
    EXPECT_EQ(Eval(sum + " = 350000", pfFilter), "True");
}

// Fault 6: TO_DATE leaves the process's date format alone while other threads use it.
TEST_F(ExprEvalTest, ToDateDoesNotChangeTheFormatOtherThreadsUse)
{
    const std::string format = ShortDateFormat();
    std::atomic<bool> stop{false};
    std::atomic<int> wrong{0};
    const TDateTime day = EncodeDate(2026, 1, 31);
    // For a date without a time, DateTimeToStr gives the date alone, so the short format predicts
    // its output.
    const std::string expected = FormatDateTime(format, day);
    // Reads the format over and over while the main thread evaluates; a format seen changed even
    // for a moment would give a different text and be counted.
    std::thread other([&] {
        while (!stop.load())
            if (DateTimeToStr(day) != expected)
                ++wrong;
    });
    auto expr = Parser.ParseExpression(&DS, "TO_DATE('31.01.2026', 'DD.MM.YYYY')", "",
                                       pfArithmetic | pfAssign, 0);
    for (int i = 0; i < 20000; ++i)
        ASSERT_EQ(expr->Evaluate().AsDate(), day);
    // Has to come before the join, as the other thread runs until it sees the flag; the count is
    // final after the join.
    stop = true;
    other.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(ShortDateFormat(), format);
}

TEST_F(ExprEvalTest, TheFunctionTableIsBuiltOnceForEveryThread)
{
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    // When this test runs alone, these are the first lookups, so four threads may ask for the
    // table while it is being built.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            // Lookup ignores case, and an unknown name gives -1.
            if (FindExprFunction("upper") < 0 || FindExprFunction("NO_SUCH") != -1)
                ++failures;
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(ExprFunctionName(FindExprFunction("add_months")), "ADD_MONTHS");
}

} // namespace
