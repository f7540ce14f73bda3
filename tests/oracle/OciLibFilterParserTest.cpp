// The expression parser: trees and messages, date phrases under a fixed clock.
#include "oracle/OciLibFilter.h"
#include "oracle/OciLibQuery.h"

#include "ExprTestDataSet.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Feeds text to the expression parser and compares one string per input: the printed tree, or "! "
// and the error message. Parse works on a small in-memory data set whose fields cover the types
// that the cases mix. The flags passed with each text decide which syntax is admitted, so the same
// text can give a tree in one case and a message in the next. DatePhraseTest derives from this
// fixture and installs a clock that reads gNow, which a test sets before it evaluates a phrase.
class ExprParserTest : public ::testing::Test
{
protected:
    // The parser's checks work on these types: M is a memo, which "=" refuses but LIKE and IS NULL
    // accept, and C is calculated, which the parser notes on an Oracle data set.
    ExprParserTest()
    {
        DS.AddField("A", ftFloat);
        DS.AddField("B", ftString);
        DS.AddField("D", ftDateTime);
        DS.AddField("L", ftBoolean);
        DS.AddField("M", ftMemo);
        DS.AddField("X", ftDateTime);
        DS.AddField("綽", ftInteger);
        DS.AddField("C", ftFloat, fkCalculated);
        DS.Rows.push_back({Variant(7.0), Variant("ABCDEF")});
    }

    // The printed tree, or the message of the error.
    std::string Parse(const std::string& Text, uint8_t Flags, const std::string& Target = "")
    {
        // Only database errors become text. Any other exception leaves Parse and fails the test
        // instead of passing for an expected message.
        try {
            return Parser.ParseExpression(&DS, Text, Target, Flags, 0)->ToText();
        } catch (const EDatabaseError& e) {
            return "! " + e.Message();
        }
    }

    TExprTestDataSet DS;
    TOCIExpressionParser Parser;
};

struct ParseCase
{
    std::string text;
    // The cases show what the flags change: 0 refuses arithmetic, 17 admits worded comparisons
    // such as IS EQUAL that 1 refuses, and 3 accepts a bare SUM(A) but refuses a bare A.
    uint8_t flags;
    std::string expected; // a tree, or "! " and the message
};

TEST_F(ExprParserTest, TreesAndMessages)
{
    // The messages put this phrase where the offending token would stand when the text has already
    // ended, as after "A =".
    const std::string nothing = "何もありません";
    const ParseCase cases[] = {
        {"A = 1 AND B LIKE 'X%'", 1, "AND(=(A, 1), LIKE(B, 'X%'))"},
        {"A + 1 > 2", 1, ">(+(A, 1), 2)"},
        {"A + 1 > 2", 0, "! フィルター式中の数値演算はサポートされていません"},
        {"A * 2 > 2", 0, "! フィルター式中の数値演算はサポートされていません"},
        {"B = 'It''s'", 1, "=(B, 'It's')"},
        {"A IN ()", 1, "! IN 述語のリストは空にはできません"},
        {"A IN (1, 2)", 1, "IN(A, 1, 2)"},
        {"A NOT IN (1)", 1, "NOT IN(A, 1)"},
        {"A IN 1", 1, "! '(' が必要なところに '1' が現れました。"},
        {"A IN (1 2)", 1, "! ')' または ',' が必要なところに '2' が現れました。"},
        {"A IN (1", 1, "! ')' が必要な場所に何もありませんがあります。"},
        {"(A = 1", 1, "! ')' が必要な場所に何もありませんがあります。"},
        {"A BETWEEN 1 2", 1, "! 式が必要な場所に 'AND' があります"},
        {"A NOT BETWEEN 1 AND 2", 1, "NOT BETWEEN(A, 1, 2)"},
        {"/* a * b */ A = 1", 1, "! フィルタ式に不正な文字 '*' が含まれています"},
        {"/* a b */ A = 1 -- the rest", 1, "=(A, 1)"},
        {"A IS EQUAL 5", 17, "=(A, 5)"},
        {"A IS EQUAL 5", 1, "! キーワードが間違っています"},
        {"A GREATER THAN OR EQUAL 5", 17, ">=(A, 5)"},
        {"A IS LOWER THAN 5", 17, "<(A, 5)"},
        {"A GREATER 5", 17, "! キーワードが間違っています"},
        {"A LESS THAN OR MORE 5", 17, "! キーワードが間違っています"},
        {"A IS 5", 1, "! キーワードが間違っています"},
        {"UPPER(B) = 'X'", 17, "=(UPPER(B), 'X')"},
        {"L = True", 1, "=(L, True)"},
        {"L = TRUE", 1, "=(L, True)"},
        {"1", 1, "! フィルタ式の形式が正しくありません"},
        {"A", 1, "! フィルタ式の形式が正しくありません"},
        {"A =", 1, "! 式が必要な場所に " + nothing + " があります"},
        {"A = 1 B", 1, "! フィルター式が正しく終わっていません"},
        {"Q = 1", 1, "! 項目 'Q' が見つかりません"},
        {"[A] = 1 AND \"B\" = 'x'", 1, "AND(=(A, 1), =(B, 'x'))"},
        {"[A = 1", 1, "! 項目名が不完全です"},
        {"B = 'x", 1, "! 文字列定数が不完全です"},
        {"A <> 1 OR A != 1 OR A ^= 1", 1, "OR(OR(<>(A, 1), <>(A, 1)), <>(A, 1))"},
        {"A = ANY (1, 2)", 1, "=(A, ANY(1, 2))"},
        {"A >= ALL (1, 2)", 1, ">=(A, ALL(1, 2))"},
        {"B NOT LIKE 'a%' ESCAPE '\\'", 1, "NOT LIKE(B, 'a%', '\\')"},
        {"NOT A IS NULL", 1, "NOT(IS NULL(A))"},
        {"A IS NOT NULL", 1, "IS NOT NULL(A)"},
        {"B || 'x' = 'yx'", 1, "=(||(B, 'x'), 'yx')"},
        {"D - 1 < D", 1, "<(-(D, 1), D)"},
        {"D > '2026/01/31'", 1, ">(D, #2026/01/31#)"},
        {"A > -2", 1, ">(A, -2)"},
        {"A - -2 > 1", 1, ">(-(A, -2), 1)"},
        {"A > - (1 + 1)", 1, ">(A, -(0, +(1, 1)))"},
        {"A = COUNT(*)", 1, "! 集合型の値とレコードに依存する値とを混ぜる演算はできません"},
        // Scopes and types.
        {"SUM(A) > A", 1, "! 集合型の値とレコードに依存する値とを混ぜる演算はできません"},
        {"SUM(A) > 1", 1, "! 集合式はフィルター式中には許されません"},
        {"SUM(A)", 3, "SUM(A)"},
        {"A", 3, "! 式は集合演算ではありません"},
        {"B + 1 > 2", 1, "! 式内の型不一致"},
        {"B * B > 'x'", 1, "! 式内の型不一致"},
        {"D + D > 1", 1, "! 式内の型不一致"},
        {"M = 'x'", 1, "! 式内の型不一致"},
        {"M LIKE 'x%'", 1, "LIKE(M, 'x%')"},
        {"M IS NULL", 1, "IS NULL(M)"},
        {"UPPER(B, A) = 'X'", 1, "! 式内の型不一致"},
        {"SYSDATE() > D", 1, ">(SYSDATE(), D)"},
        {"'2026/01/31' + 1 > D", 1, ">(+(#2026/01/31#, 1), D)"},
        // Fault 3: the characters at the end of the text, double-byte characters whole.
        {"A = 1 |", 1, "! フィルタ式に不正な文字 '" + nothing + "' が含まれています"},
        {"A = 1 !", 1, "! フィルタ式に不正な文字 '" + nothing + "' が含まれています"},
        {"A = 1 ^", 1, "! フィルタ式に不正な文字 '" + nothing + "' が含まれています"},
        {"A = 1 @", 1, "! フィルタ式に不正な文字 '@' が含まれています"},
        {"A = 1 /*", 1, "! フィルタ式に不正な文字 '" + nothing + "' が含まれています"},
        {"A |x", 1, "! フィルタ式に不正な文字 'x' が含まれています"},
        {"A !表 1", 1, "! フィルタ式に不正な文字 '表' が含まれています"},
        {"綽= 1", 1, "=(綽, 1)"},
        {"A = 1　", 1, "! フィルタ式に不正な文字 '　' が含まれています"},
        // Fault 1: a node reference typed by the user is an illegal character.
        {"A = @@0", 1, "! フィルタ式に不正な文字 '@' が含まれています"},
        {"A = @@1234567", 1, "! フィルタ式に不正な文字 '@' が含まれています"},
    };
    // The input is printed with each failure, since the cases share one line. The flags are cast
    // to int because a uint8_t would be streamed as a character.
    for (const ParseCase& c : cases)
        EXPECT_EQ(Parse(c.text, c.flags), c.expected) << c.text << " / " << int(c.flags);
}

TEST_F(ExprParserTest, LongLiteralsKeepTheirFirst256BytesAndWholeCharacters)
{
    EXPECT_EQ(Parse("B = '" + std::string(300, 'x') + "'", 1),
              "=(B, '" + std::string(256, 'x') + "')");
    std::string wide;
    for (int i = 0; i < 150; ++i)
        wide += "表";
    // After the one-byte 'a', 127 characters of two bytes reach byte 255. The 128th would end at
    // byte 257, so it is dropped whole.
    std::string kept;
    for (int i = 0; i < 127; ++i)
        kept += "表";
    // One byte and then double-byte characters: the 256th byte would split one.
    EXPECT_EQ(Parse("B = 'a" + wide + "'", 1), "=(B, 'a" + kept + "')");
    // Without the leading byte 128 characters fill exactly 256 bytes, so one more than in kept
    // survives.
    EXPECT_EQ(Parse("B = '" + wide + "'", 1), "=(B, '" + kept + "表')");
}

// Fault 2: nesting is bounded before the stack runs out.
TEST_F(ExprParserTest, NestingIsBoundedAt256Levels)
{
    auto nested = [](int Depth) {
        return std::string(static_cast<size_t>(Depth), '(') + "A = 1" +
               std::string(static_cast<size_t>(Depth), ')');
    };
    EXPECT_EQ(Parse(nested(256), 1), "=(A, 1)");
    // One level over the limit gives an ordinary database error. The depth of 100000 below shows
    // that the refusal comes before recursion has gone that deep.
    EXPECT_EQ(Parse(nested(257), 1), "! フィルタ式の形式が正しくありません");
    EXPECT_EQ(Parse(nested(100000), 1), "! フィルタ式の形式が正しくありません");
    // Signs nest as parentheses do. The space after each one matters, because "--" would begin a
    // comment and hide the rest of the text.
    std::string signs;
    for (int i = 0; i < 100000; ++i)
        signs += "- ";
    EXPECT_EQ(Parse("A = " + signs + "(1)", 1), "! フィルタ式の形式が正しくありません");
}

TEST_F(ExprParserTest, CalculatedFieldsAreNotedOnlyByTheOracleDataSet)
{
    TOCIQuery query(nullptr);
    TExprTestField* calc = nullptr;
    (void)calc;
    class TCalcField : public TField
    {
    public:
        explicit TCalcField(TDataSet* DataSet) : TField(nullptr)
        {
            SetFieldName("C");
            SetDataType(ftFloat);
            SetFieldKind(fkCalculated);
            SetDataSet(DataSet);
        }
    };
    class TDataField : public TField
    {
    public:
        explicit TDataField(TDataSet* DataSet) : TField(nullptr)
        {
            SetFieldName("A");
            SetDataType(ftFloat);
            SetDataSet(DataSet);
        }
    };
    // Both fields are declared after the query, so they are destroyed before the data set they are
    // attached to.
    TCalcField c(&query);
    TDataField a(&query);
    // The trees are discarded: what counts is the mark left on the query. The plain field goes
    // first, while the mark can still be seen unset.
    Parser.ParseExpression(&query, "A > 1", "", 1, 0);
    EXPECT_FALSE(query.CalcFieldsInFilter());
    Parser.ParseExpression(&query, "C > 1", "", 1, 0);
    EXPECT_TRUE(query.CalcFieldsInFilter());
    // The test data set is no Oracle data set: nothing to note, no failure.
    EXPECT_EQ(Parse("C > 1", 1), ">(C, 1)");
}

// --- Date phrases

TDateTime gNow;
// The clock is a plain function without captured state, so the time reaches it through gNow. A
// test can move the time between phrases without installing the clock again.
TDateTime FixedClock() { return gNow; }

class DatePhraseTest : public ExprParserTest
{
protected:
    // The clock is set through a free function, not held by this fixture, so the destructor must
    // take it out again or it would carry over into later tests.
    DatePhraseTest() { SetExprClock(FixedClock); }
    ~DatePhraseTest() override { SetExprClock(nullptr); }

    // The date a default-value phrase gives, as text, or the message.
    std::string Value(const std::string& Phrase)
    {
        try {
            // A default phrase is a value without a comparison, so the field it is meant for is
            // passed as the target. Evaluation is inside the try as well, so its errors are also
            // returned as text.
            auto expr = Parser.ParseExpression(&DS, Phrase, "X", pfDefault, 0);
            Variant v = expr->Evaluate();
            // Hours and minutes are printed because phrases differ in them: NEXT DAY keeps 10:00,
            // while NEXT YEAR gives 00:00.
            return FormatDateTime("yyyy/mm/dd hh:nn", v.AsDate());
        } catch (const EDatabaseError& e) {
            return "! " + e.Message();
        }
    }
};

TEST_F(DatePhraseTest, PhrasesUnderAFixedClock)
{
    gNow = EncodeDateTime(2026, 1, 31, 10, 0, 0, 0);
    EXPECT_EQ(Value("FIRST DAY OF THIS MONTH"), "2026/01/01 10:00");
    EXPECT_EQ(Value("LAST DAY OF THIS MONTH"), "2026/01/31 10:00");
    EXPECT_EQ(Value("NEXT YEAR"), "2027/01/31 00:00");
    EXPECT_EQ(Value("PRIOR YEAR"), "2025/01/31 00:00");
    EXPECT_EQ(Value("3 DAY OF THIS MONTH"), "2026/01/03 10:00");
    // January lies in the first quarter, so the next one runs from April to June and its last day
    // is 30 June.
    EXPECT_EQ(Value("LAST DAY OF NEXT QUARTER"), "2026/06/30 00:00");
    EXPECT_EQ(Value("FIRST DAY OF THIS QUARTER"), "2026/01/01 00:00");
    EXPECT_EQ(Value("FIRST DAY OF THIS YEAR"), "2026/01/01 00:00");
    EXPECT_EQ(Value("LAST DAY OF THIS YEAR"), "2026/12/31 00:00");
    EXPECT_EQ(Value("NEXT DAY"), "2026/02/01 10:00");
    // Only the month is replaced. The day stays 31, since January has one.
    EXPECT_EQ(Value("FIRST MONTH OF THIS YEAR"), "2026/01/31 00:00");
    // Fault 3: a unit word with neither a which-word nor a count.
    EXPECT_EQ(Value("FIRST DAY OF MONTH"), "! キーワードが間違っています");
    EXPECT_EQ(Value("NEXT"), "! キーワードが間違っています");
    // Fault 7: the month's last day where the target month is shorter.
    EXPECT_EQ(Value("NEXT MONTH"), "2026/02/28 00:00");
    // From 29 February the next month keeps day 29 and does not move to the end of March. Twelve
    // months on, February 2025 has no day 29, so the 28th is taken.
    gNow = EncodeDateTime(2024, 2, 29, 8, 0, 0, 0);
    EXPECT_EQ(Value("NEXT MONTH"), "2024/03/29 00:00");
    EXPECT_EQ(Value("NEXT YEAR"), "2025/02/28 00:00");
    gNow = EncodeDateTime(2026, 3, 31, 8, 0, 0, 0);
    EXPECT_EQ(Value("NEXT MONTH"), "2026/04/30 00:00");
    EXPECT_EQ(Value("PRIOR MONTH"), "2026/02/28 00:00");
}

// Each unit of a phrase repeats the date built so far: the units are bounded, as nesting is,
// before the rewritten text grows past any memory.
TEST_F(DatePhraseTest, APhraseOfTooManyUnitsIsRefusedAtOnce)
{
    // The closing THIS QUARTER counts as a unit, so the loop adds one fewer. Three units give "X =
    // FIRST MONTH OF LAST DAY OF THIS QUARTER".
    auto phrase = [](int Units) {
        std::string text = "X = ";
        for (int i = 1; i < Units; ++i)
            text += i % 2 ? "FIRST MONTH OF " : "LAST DAY OF ";
        return text + "THIS QUARTER";
    };
    // Searching backwards from position 0 can match only at the start, so this checks the prefix
    // without spelling out the long rewritten tail.
    EXPECT_EQ(Parse(phrase(8), pfConstraint).rfind("=(X, ", 0), 0u);
    // This check is fatal on purpose: if nine units were accepted, the 64 below would build a text
    // that grows with each unit.
    ASSERT_EQ(Parse(phrase(9), pfConstraint), "! フィルタ式の形式が正しくありません");
    EXPECT_EQ(Parse(phrase(64), pfConstraint), "! フィルタ式の形式が正しくありません");
}

TEST_F(DatePhraseTest, PhrasesInComparisonsAreRewrittenToFunctions)
{
    EXPECT_EQ(Parse("X >= FIRST DAY OF THIS MONTH", pfConstraint), ">=(X, FIRST_DAY(SYSDATE()))");
    EXPECT_EQ(Parse("X < NEXT YEAR", pfConstraint), "<(X, ADD_MONTHS(SYSDATE(), 12))");
    // A numbered day is counted from the day before the first: 1 January - 1 + 3 is 3 January.
    EXPECT_EQ(Parse("X = 3 DAY OF THIS MONTH", pfConstraint),
              "=(X, +(-(FIRST_DAY(SYSDATE()), 1), 3))");
    EXPECT_EQ(Parse("X < NEXT MONTH AND A > 0", pfConstraint),
              "AND(<(X, ADD_MONTHS(SYSDATE(), 1)), >(A, 0))");
    // Without date phrases these are field names.
    EXPECT_EQ(Parse("X < NEXT YEAR", pfFilter), "! 項目 'NEXT' が見つかりません");
    // Followed by '(' a unit word is its function.
    EXPECT_EQ(Parse("MONTH(X) = 1", pfConstraint), "=(MONTH(X), 1)");
}

} // namespace
