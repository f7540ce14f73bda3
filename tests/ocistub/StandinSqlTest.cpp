/*
 * Tests the handling of SQL as text, before any statement is run: folding and quoting names,
 * comparing passwords, cutting a statement into tokens, telling its type, and carrying Oracle
 * errors inside SQLite messages. Tokenize reports a fault by throwing EOra, and the tests check
 * both its code and its byte offset. Many inputs hold double-byte characters whose second byte
 * equals an ASCII letter or sign, since code that looks at single bytes would change or split
 * them.
 */
#include "EngineFixture.h"

using namespace Standin;

namespace {

// Written is the name as it stands in the SQL, Kept the same name after UpperName.
struct TNameCase
{
    const char* Name;
    const char* Written;
    const char* Kept;
};
void PrintTo(const TNameCase& C, std::ostream* Os) { *Os << C.Name; }

class UpperNameCase : public ::testing::TestWithParam<TNameCase> {};

// A trail byte in a..z is no letter: テスト (83 65 83 58 83 67) must come back as it was.
TEST_P(UpperNameCase, OnlySingleByteLettersChange)
{
    EXPECT_EQ(UpperName(GetParam().Written), GetParam().Kept);
}

// In the mixed case t, a and b change while the kana between them keep both bytes, so the scan
// must step over whole characters. Halfwidth kana take one byte each and must not be taken for the
// first half of a pair with the letter that follows.
INSTANTIATE_TEST_SUITE_P(Names, UpperNameCase,
    ::testing::Values(TNameCase{"ascii", "emp_1$", "EMP_1$"},
                      TNameCase{"katakana", "テスト", "テスト"},
                      TNameCase{"mixed", "tテaスbト", "TテAスBト"},
                      TNameCase{"halfwidth kana", "ｶﾅa", "ｶﾅA"}));

TEST(Passwords, CaseIsIgnoredForSingleByteLettersOnly)
{
    EXPECT_TRUE(SamePassword("tiger", "TIGER"));
    // The second bytes are the codes of "A" and "a": folding byte by byte would make these two
    // different passwords equal.
    EXPECT_FALSE(SamePassword("ア", "ヂ")); // 83 41 and 83 61
    // A password that is only the beginning of the other does not match.
    EXPECT_FALSE(SamePassword("tiger", "tige"));
}

TEST(Names, SqliteNamesNeverMeetWhereOracleNamesDiffer)
{
    // Oracle keeps EMP and the quoted name "emp" apart, so the two must not come out as one SQLite
    // name.
    EXPECT_NE(SqliteName("EMP"), SqliteName("emp"));
    EXPECT_NE(SqliteName("テスト"), SqliteName(UpperName("テスト") == "テスト" ? "テＳト" : ""));
    // The second byte of ポ is 7C, the code of "|"; the name must come back whole, with nothing but
    // the quotes added.
    EXPECT_EQ(SqliteName("ポ"), "\"ポ\"");
}

TEST(Tokens, SplitsOutsideLiteralsAndCommentsAndKeepsOffsets)
{
    // The colons in both comments must not give placeholders, and the semicolon in the literal
    // must not end anything. The text ends in || directly before ポ, whose second byte is itself a
    // "|".
    std::string sql = "select 'a;b''c', \"x\"/*:no*/ -- :none\n, :p1, :\"q\", :2 from 表示||ポ";
    std::vector<TToken> t = Tokenize(sql);
    std::vector<std::string> texts;
    for (const TToken& k : t)
        texts.push_back(k.Text);
    // Unquoted words come in upper case, quoted ones as written; quotes and the placeholder's
    // colon are gone and the doubled quote is one. The empty text at the end is the token that
    // closes the list.
    std::vector<std::string> expected = {"SELECT", "a;b'c", ",", "x", ",", "P1", ",", "q", ",", "2",
                                         "FROM", "表示", "||", "ポ", ""};
    EXPECT_EQ(texts, expected);
    EXPECT_EQ(t[1].Kind, tkString);
    EXPECT_EQ(t[5].Kind, tkPlaceholder);
    // The text alone no longer shows that this placeholder was written :"q", so the flag is what
    // keeps it from matching one by another case.
    EXPECT_TRUE(t[7].Quoted);
    // Offsets count bytes, as find does, and point at the token's first byte.
    EXPECT_EQ(t[11].Offset, sql.find("表示"));
    EXPECT_EQ(t[12].Offset, sql.find("||"));
}

struct TTokenError
{
    const char* Name;
    const char* Sql;
    int Code;
    // Counted in bytes from 0: after "select " the next token stands at 7.
    size_t Offset;
};
void PrintTo(const TTokenError& C, std::ostream* Os) { *Os << C.Name; }

class TokenErrorCase : public ::testing::TestWithParam<TTokenError> {};

TEST_P(TokenErrorCase, ReportsTheServersCodeAtTheToken)
{
    try {
        Tokenize(GetParam().Sql);
        // Reached only if nothing was thrown; without it a statement accepted by mistake would
        // pass.
        ADD_FAILURE() << "no error";
    } catch (const EOra& e) {
        EXPECT_EQ(e.Code, GetParam().Code);
        EXPECT_EQ(e.Offset, GetParam().Offset);
    }
}

// The long name has 31 characters, one more than the 30 Oracle allows here. An open literal is
// reported where its quote opens, not at the end of the text.
INSTANTIATE_TEST_SUITE_P(Tokens, TokenErrorCase,
    ::testing::Values(TTokenError{"open literal", "select 'abc from dual", 1756, 7},
                      TTokenError{"empty quoted name", "select \"\" from dual", 1741, 7},
                      TTokenError{"long name", "select a234567890123456789012345678901 from t", 972, 7},
                      TTokenError{"bad character", "select a ? b", 911, 9}));

// SQLite would take the text only up to a NUL: refused where it stands, in a literal or a name.
TEST(Tokens, ANulIsAnInvalidCharacterEvenInALiteral)
{
    // The lengths are given because a string made from the bare literal would stop at the first
    // NUL. They take in the literal's own closing NUL too, but find returns the earlier one inside
    // the statement.
    const std::string cases[] = {std::string("select 'a\0b' from dual", 23),
                                 std::string("select \"a\0b\" from dual", 23),
                                 std::string("select a\0b from dual", 21)};
    for (const std::string& sql : cases) {
        try {
            Tokenize(sql);
            ADD_FAILURE() << "no error";
        } catch (const EOra& e) {
            EXPECT_EQ(e.Code, 911);
            EXPECT_EQ(e.Offset, sql.find('\0'));
        }
    }
}

TEST(StatementTypes, FollowTheFirstKeywordAfterComments)
{
    // The results are OCI's statement type numbers, here 1 for SELECT, 2 for UPDATE and 9 for
    // DECLARE, with 0 for text that starts with none of its keywords.
    EXPECT_EQ(StatementTypeOf("  /* c */ -- d\n select 1 from dual"), 1);
    EXPECT_EQ(StatementTypeOf("Update t set a=1"), 2);
    EXPECT_EQ(StatementTypeOf("declare x number; begin null; end;"), 9);
    // The keyword must be a whole word: "selectx" is not a SELECT.
    EXPECT_EQ(StatementTypeOf("selectx from t"), 0);
    EXPECT_EQ(StatementTypeOf("commit"), 0);
}

TEST(Errors, TravelThroughSqliteMessages)
{
    // The code 0 is only a start value; OraErrorFrom replaces the object when it recognises the
    // text.
    EOra e(0);
    // The round trip an error makes when it has to pass through SQLite as plain message text: code
    // and arguments are written out, then read back into code and message.
    ASSERT_TRUE(OraErrorFrom(OraErrorText(1400, {"\"SCOTT\".\"EMP\".\"EMPNO\""}).c_str(), e));
    EXPECT_EQ(e.Code, 1400);
    EXPECT_STREQ(e.what(), "ORA-01400: cannot insert NULL into (\"SCOTT\".\"EMP\".\"EMPNO\")\n");
    // A message of SQLite's own is not taken for an Oracle error, so the caller can tell the two
    // apart.
    EXPECT_FALSE(OraErrorFrom("no such table: X", e));
}

} // namespace
