// Oracle's functions and operators on a bare SQLite connection, as the translated statements
// call them; values come back in the engine's storage form.
#include "StandinFunctions.h"

#include "sqlite3.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

using namespace Standin;

namespace {

// Runs SQL expressions on an in-memory SQLite connection and compares the printed result with an
// expected string, so a check covers the storage class of a value as well as the value itself. The
// case tables feed one parameterized test, which passes each expression to Eval; Eval steps the
// statement once and returns either the value printed by Shown or the code of the error. The
// aggregate cases first fill a table through Exec. Each test that needs SQLite builds its own
// connection, so no table or error carries over from one case to the next. The tests at the end
// call the C++ functions directly, with no connection.
class FunctionsDb
{
public:
    // SQLite keeps application functions per connection, so the registration has to follow the
    // open and be repeated for every instance.
    FunctionsDb()
    {
        sqlite3_open(":memory:", &FDb);
        RegisterFunctions(FDb);
    }
    // sqlite3_close refuses to close a connection that still has unfinalized statements, so
    // whoever prepares one through Db must finalize it before this object goes out of scope.
    ~FunctionsDb() { sqlite3_close(FDb); }
    // For a test that has to see SQLite's own result code or full message, which Eval reduces to a
    // short string. The connection stays owned by this object.
    sqlite3* Db() const { return FDb; }

    // The first column of the statement's first row: NULL, an integer as digits, a real with
    // a point (3.0), text in quotes, bytes as x'..', or the ORA code it fails with.
    std::string Eval(const std::string& Sql)
    {
        sqlite3_stmt* stmt = nullptr;
        // An unknown function name or a wrong argument count already fails here, and the prefix
        // keeps that apart from an ORA code raised while running. SQLite sets the statement to
        // null when preparing fails, so the early return leaves nothing to finalize.
        if (sqlite3_prepare_v2(FDb, Sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK)
            return "prepare: " + std::string(sqlite3_errmsg(FDb));
        // Stays empty when the statement gives no row, which differs from the text NULL printed
        // for a row holding a null.
        std::string r;
        // One step is enough even for an aggregate: SQLite reads all the input rows before it
        // hands out the single result row, so an error on a later input row also shows up here.
        int rc = sqlite3_step(stmt);
        if (rc == SQLITE_ROW)
            r = Shown(sqlite3_column_value(stmt, 0));
        else if (rc != SQLITE_DONE) {
            // SQLite passes on only the message text of a failed function, so the ORA code has to
            // be recovered from it. A message that OraErrorFrom does not recognize is shown whole
            // behind "sqlite: ", so it cannot match an expected code.
            EOra error(0);
            r = OraErrorFrom(sqlite3_errmsg(FDb), error) ? OraErrorText(error.Code)
                                                          : "sqlite: " + std::string(sqlite3_errmsg(FDb));
        }
        // The value that Shown reads belongs to the statement and is gone after this call, so the
        // result has to be copied into r first.
        sqlite3_finalize(stmt);
        return r;
    }
    // sqlite3_exec runs several statements separated by semicolons, which lets a caller create and
    // fill a table in one call. A failed ASSERT_EQ returns from this method only: the calling test
    // is marked as failed but goes on.
    void Exec(const std::string& Sql)
    {
        char* error = nullptr;
        ASSERT_EQ(sqlite3_exec(FDb, Sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << error;
    }

private:
    // Prints a value so that its storage class can be told from the text: integer 3 gives 3, real
    // 3 gives 3.0, text gives '3' and the single byte 33 hex gives x'33'. A case that expects 3
    // therefore fails if the function returns a real.
    static std::string Shown(sqlite3_value* V)
    {
        // The type is read before any of the text, number or blob calls, because those may convert
        // the value in place and change what its type reads as.
        switch (sqlite3_value_type(V)) {
        case SQLITE_NULL: return "NULL";
        case SQLITE_INTEGER: return std::to_string(sqlite3_value_int64(V));
        case SQLITE_FLOAT: {
            char b[40];
            // Fifteen significant digits hide the binary remainder of a double: the nearest result
            // to 0.1 + 0.2 is 0.30000000000000004 and prints as 0.3. Differences beyond the
            // fifteenth digit are therefore not seen by these cases.
            snprintf(b, sizeof b, "%.15g", sqlite3_value_double(V));
            std::string s = b;
            // %g drops the point of a whole number, so 3 gets ".0" appended. A result with an
            // exponent, such as 1e+21, already reads as a real and is left alone.
            return s.find_first_of(".e") == std::string::npos ? s + ".0" : s;
        }
        case SQLITE_TEXT:
            // A database opened with sqlite3_open is UTF-8 by default, and SQLite does not
            // validate text, so the Shift-JIS bytes come back exactly as they went in. The
            // explicit length keeps a zero byte inside the text from cutting it short.
            return "'" + std::string(reinterpret_cast<const char*>(sqlite3_value_text(V)),
                                     sqlite3_value_bytes(V)) + "'";
        // Only the blob type is left here.
        default: {
            std::string hex = "x'";
            // For an empty blob this pointer may be null; the loop then runs zero times and the
            // result is x''.
            const unsigned char* p = static_cast<const unsigned char*>(sqlite3_value_blob(V));
            for (int i = 0; i < sqlite3_value_bytes(V); ++i) {
                char b[4];
                // The unsigned pointer matters: a signed FF would be widened to a negative int and
                // print as FFFFFFFF. Two digits and the terminator fit the four bytes of the
                // buffer.
                snprintf(b, sizeof b, "%02X", p[i]);
                hex += b;
            }
            return hex + "'";
        }
        }
    }
    sqlite3* FDb = nullptr;
};

// One row of a table. Expected is written in the form Eval returns, so text carries its quotes and
// a real its point. Name is only a label for messages; the generated tests are numbered by their
// position in the table.
struct TSqlCase
{
    const char* Name;
    const char* Expr; // selected on its own
    const char* Expected;
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// TSqlCase. Without it a failure would describe the parameter as raw bytes.
void PrintTo(const TSqlCase& C, std::ostream* Os) { *Os << C.Name; }

// Holds no state; the class exists so that several tables can be instantiated for the same test
// body.
class SqlFunctionCase : public ::testing::TestWithParam<TSqlCase> {};

TEST_P(SqlFunctionCase, GivesWhatTheServerGives)
{
    FunctionsDb db;
    // A SELECT without FROM gives exactly one row, so an expression that runs always has a value
    // to print.
    EXPECT_EQ(db.Eval(std::string("SELECT ") + GetParam().Expr), GetParam().Expected) << GetParam().Expr;
}

// A date to work on: 2001-03-04 is a Sunday.
#define D "'2001-03-04 15:06:07'"

// The two cases beyond 64 bits differ in their digits. 9223372036854775807 + 1 needs 19
// significant digits, more than a real can hold, and is refused with ORA-03001. 1000000000000 *
// 1000000000 is a 1 followed by 21 zeros, which a real can stand for, so it comes back as 1e+21.
const TSqlCase kOperators[] = {
    {"seven halves", "ora_div(7, 2)", "3.5"},
    {"whole quotient stays integer", "ora_div(6, 2)", "3"},
    {"division by zero", "ora_div(1, 0)", "ORA-01476"},
    {"division by real zero", "ora_div(1, 0.0)", "ORA-01476"},
    {"point one plus point two", "ora_add(0.1, 0.2)", "0.3"},
    {"its text form", "ora_to_char_num(ora_add(0.1, 0.2))", "'.3'"},
    {"text operand converted", "ora_add('1', 2)", "3"},
    {"text operand not a number", "ora_mul('abc', 2)", "ORA-01722"},
    {"NULL operand", "ora_sub(NULL, 2)", "NULL"},
    {"empty text operand is NULL", "ora_add('', 2)", "NULL"},
    {"largest integer", "ora_mul(9223372036854775807, 1)", "9223372036854775807"},
    {"beyond 64 bits, not exact", "ora_add(9223372036854775807, 1)", "ORA-03001"},
    {"beyond 64 bits, exact", "ora_mul(1000000000000, 1000000000)", "1e+21"},
    {"negation", "ora_neg('5')", "-5"},
    {"real result kept to 15 digits", "ora_div(1, 3)", "0.333333333333333"},
    {"concatenation with NULL", "ora_concat(NULL, 'a')", "'a'"},
    {"concatenation of NULLs", "ora_concat(NULL, NULL)", "NULL"},
    {"concatenation of empty strings", "ora_concat('', '')", "NULL"},
    {"concatenation of numbers", "ora_concat(0.5, ora_concat('|', 7))", "'.5|7'"},
    {"concatenation of bytes", "ora_concat(x'0AFF', 'c')", "'0AFFc'"},
    {"implicit number with blanks", "ora_num(' 12 ')", "12"},
    {"implicit number with exponent", "ora_num('1.5e-1')", "0.15"},
    {"implicit number from empty", "ora_num('')", "NULL"},
    {"implicit number from text", "ora_num('12a')", "ORA-01722"},
    {"implicit number from a lone sign", "ora_num('-')", "ORA-01722"},
    {"implicit number of a whole real", "ora_num(7.0)", "7"},
    {"implicit number from bytes", "ora_num(x'01')", "ORA-00932"},
    {"too many digits to hold", "ora_num('1.23456789012345678')", "ORA-03001"},
    {"long integer held", "ora_num('12345678901234567')", "12345678901234567"},
    {"date plus days and hours", "ora_date_add('2001-03-01 00:00:00', 1.5)", "'2001-03-02 12:00:00'"},
    {"date minus a day", "ora_date_add('2001-03-01 00:00:00', -1)", "'2001-02-28 00:00:00'"},
    {"date plus an hour", "ora_date_add('2001-03-01 00:00:00', ora_div(1, 24))", "'2001-03-01 01:00:00'"},
    {"text date in the session's format", "ora_date_add('01-03-01', 1)", "'2001-03-02 00:00:00'"},
    {"date beyond 9999", "ora_date_add('9999-12-31 00:00:00', 1)", "ORA-01841"},
    {"days between dates", "ora_date_diff('2001-03-02 12:00:00', '2001-03-01 00:00:00')", "1.5"},
    {"days across a leap February", "ora_date_diff('2000-03-01 00:00:00', '2000-02-01 00:00:00')", "29"},
};
// ValuesIn makes one test of each array element, so a new row in the table needs no other change.
// The first argument must be unique among the instantiations of this fixture.
INSTANTIATE_TEST_SUITE_P(Operators, SqlFunctionCase, ::testing::ValuesIn(kOperators));

// ダ is 83 5F, ア 83 41, ソ 83 5C, 表 95 5C: trail bytes that look like '_', 'A' and '\'.
const TSqlCase kText[] = {
    {"LIKE is case-sensitive", "ora_like('ABC', 'a%')", "0"},
    {"LIKE prefix", "ora_like('ABC', 'A%')", "1"},
    {"LIKE _ takes a double-byte character", "ora_like('表示', '表_')", "1"},
    {"LIKE counts characters", "ora_like('表示', '___')", "0"},
    {"LIKE trail byte is no wildcard", "ora_like('ア', 'ダ')", "0"},
    {"LIKE % backtracks", "ora_like('abcabd', '%ab_')", "1"},
    {"LIKE with escape", "ora_like('10%', '10\\%', '\\')", "1"},
    {"LIKE escaped % is literal", "ora_like('100', '10\\%', '\\')", "0"},
    {"LIKE trail byte is no escape", "ora_like('ソース', 'ソ%', '\\')", "1"},
    {"LIKE escape before a letter", "ora_like('ab', 'a\\b', '\\')", "ORA-01424"},
    {"LIKE escape of two characters", "ora_like('a', 'a', 'ab')", "ORA-01425"},
    {"LIKE NULL", "ora_like(NULL, 'a')", "NULL"},
    {"UPPER leaves trail bytes", "ora_upper('abcテスト')", "'ABCテスト'"},
    {"LOWER leaves trail bytes", "ora_lower('ABCア')", "'abcア'"},
    {"LENGTH counts characters", "ora_length('表示abc')", "5"},
    {"LENGTHB counts bytes", "ora_lengthb('表示abc')", "7"},
    {"LENGTH of a number", "ora_length(12.5)", "4"},
    {"LENGTH of empty", "ora_length('')", "NULL"},
    {"SUBSTR by characters", "ora_substr('表示abc', 2, 2)", "'示a'"},
    {"SUBSTR from the end", "ora_substr('表示abc', -2)", "'bc'"},
    {"SUBSTR position 0", "ora_substr('abc', 0, 1)", "'a'"},
    {"SUBSTR beyond the end", "ora_substr('abc', 5)", "NULL"},
    {"SUBSTR of no length", "ora_substr('abc', 2, 0)", "NULL"},
    {"SUBSTRB blanks a cut character", "ora_substrb('表示abc', 2, 3)", "' 示'"},
    {"SUBSTRB blanks a cut end", "ora_substrb('表示abc', 1, 3)", "'表 '"},
    {"INSTR by characters", "ora_instr('表示表示', '示')", "2"},
    {"INSTR second occurrence", "ora_instr('表示表示', '示', 1, 2)", "4"},
    {"INSTR backwards", "ora_instr('表示表示', '示', -1)", "4"},
    {"INSTR skips trail bytes", "ora_instr('ア', 'A')", "0"},
    {"INSTR occurrence 0", "ora_instr('abc', 'b', 1, 0)", "ORA-01428"},
    {"LPAD with zeros", "ora_lpad('7', 3, '0')", "'007'"},
    {"LPAD cuts", "ora_lpad('abc', 2)", "'ab'"},
    {"LPAD cuts before a double-byte character", "ora_lpad('表示', 3)", "'表 '"},
    {"LPAD repeats its padding", "ora_lpad('a', 4, 'xy')", "'xyxa'"},
    {"RPAD with a double-byte padding", "ora_rpad('ab', 5, '表')", "'ab表 '"},
    {"RPAD of a number", "ora_rpad(1.5, 5, '*')", "'1.5**'"},
    {"LPAD to 0", "ora_lpad('a', 0)", "NULL"},
    {"LPAD with empty padding", "ora_lpad('a', 3, '')", "NULL"},
    {"TRIM both", "ora_trim('  a  ', 'B', ' ')", "'a'"},
    {"TRIM leading", "ora_trim('xxaxx', 'L', 'x')", "'axx'"},
    {"TRIM a double-byte character", "ora_trim('表a表', 'T', '表')", "'表a'"},
    {"TRIM with two characters", "ora_trim('aa', 'B', 'ab')", "ORA-30001"},
    {"TRIM to nothing", "ora_trim('xx', 'B', 'x')", "NULL"},
    {"LTRIM a set", "ora_ltrim('xyxa', 'xy')", "'a'"},
    {"RTRIM blanks", "ora_rtrim('a  ')", "'a'"},
    {"RTRIM leaves a trail byte", "ora_rtrim('ソ', '\\')", "'ソ'"},
    {"REPLACE a character", "ora_replace('表示', '示', 'x')", "'表x'"},
    {"REPLACE removing", "ora_replace('abc', 'b')", "'ac'"},
    {"REPLACE with NULL search", "ora_replace('abc', NULL, 'x')", "'abc'"},
    {"REPLACE skips trail bytes", "ora_replace('aア', 'A', 'x')", "'aア'"},
    {"REPLACE to nothing", "ora_replace('ab', 'ab', '')", "NULL"},
};
// Several cases count bytes and fill a cut character with a blank. SUBSTRB of '表示abc' from byte 2
// for 3 bytes starts on the second half of 表, which becomes a blank, and then takes 示 whole. LPAD
// of '表示' to 3 keeps 表 in two bytes, has no room for 示, and fills the last byte with a blank.
// SUBSTR, INSTR and LENGTH count characters instead, so the last 示 in '表示表示' is at position 4.
INSTANTIATE_TEST_SUITE_P(Text, SqlFunctionCase, ::testing::ValuesIn(kText));

// A number format without fill mode reserves one column for the sign: '9,999.99' has 8 characters
// and gives the 9 of ' 1,234.50', and 12345 under '999' overflows into 4 hash signs. Rounding
// works on the decimal digits: the double nearest 1.005 lies slightly below it, so rounding the
// binary value would give 1 where 1.01 is expected.
const TSqlCase kNumbers[] = {
    {"text form of an integer", "ora_to_char_num(7)", "'7'"},
    {"text form of a whole real", "ora_to_char_num(7.0)", "'7'"},
    {"text form of a half", "ora_to_char_num(0.5)", "'.5'"},
    {"text form of a negative half", "ora_to_char_num(-0.5)", "'-.5'"},
    {"text form drops trailing zeros", "ora_to_char_num(1.10)", "'1.1'"},
    {"text form of a large real", "ora_to_char_num(1e20)", "'100000000000000000000'"},
    {"text form of a small real", "ora_to_char_num(0.0001)", "'.0001'"},
    {"text form of a third", "ora_to_char_num(ora_div(1, 3))", "'.333333333333333'"},
    {"text form of text", "ora_to_char_num('abc')", "'abc'"},
    {"format with group and decimals", "ora_to_char_num(1234.5, '9,999.99')", "' 1,234.50'"},
    {"format negative", "ora_to_char_num(-1234.5, '9,999.99')", "'-1,234.50'"},
    {"format with G and D", "ora_to_char_num(1234.5, '9G999D99')", "' 1,234.50'"},
    {"format with no integer part", "ora_to_char_num(0.5, '999.99')", "'    .50'"},
    {"format of zero", "ora_to_char_num(0, '999')", "'   0'"},
    {"format with leading zeros", "ora_to_char_num(5, '000')", "' 005'"},
    {"format unused group is blank", "ora_to_char_num(5, '9,999')", "'     5'"},
    {"format rounds", "ora_to_char_num(2.555, '9.99')", "' 2.56'"},
    {"fill mode", "ora_to_char_num(5, 'FM000')", "'005'"},
    {"fill mode drops trailing zeros", "ora_to_char_num(1.5, 'FM999.99')", "'1.5'"},
    {"does not fit", "ora_to_char_num(12345, '999')", "'####'"},
    {"leading sign, negative", "ora_to_char_num(-5, 'S999')", "'  -5'"},
    {"leading sign, positive", "ora_to_char_num(5, 'S999')", "'  +5'"},
    {"trailing minus", "ora_to_char_num(-5, '999MI')", "'  5-'"},
    {"trailing minus, positive, fill mode", "ora_to_char_num(5, 'FM999MI')", "'5'"},
    {"unknown format element", "ora_to_char_num(1, '99K')", "ORA-01481"},
    {"format element not worked with", "ora_to_char_num(1, '$99')", "ORA-03001"},
    {"format of text not a number", "ora_to_char_num('abc', '999')", "ORA-01722"},
    {"TO_NUMBER", "ora_to_number('12.5')", "12.5"},
    {"TO_NUMBER of a non-number", "ora_to_number('abc')", "ORA-01722"},
    {"TO_NUMBER with groups", "ora_to_number('1,234.5', '9,999.9')", "1234.5"},
    {"TO_NUMBER groups the format lacks", "ora_to_number('1,234', '9999')", "ORA-01722"},
    {"TO_NUMBER more digits than the format", "ora_to_number('1234', '999')", "ORA-01722"},
    {"TO_NUMBER with a sign", "ora_to_number('-12', 'S99')", "-12"},
    {"TO_NUMBER with trailing minus", "ora_to_number('12-', '99MI')", "-12"},
    {"ROUND on the decimal value", "ora_round(1.005, 2)", "1.01"},
    {"ROUND half away from zero", "ora_round(-2.5)", "-3"},
    {"ROUND to hundreds", "ora_round(1250, -2)", "1300"},
    {"TRUNC toward zero", "ora_trunc(-2.7)", "-2"},
    {"TRUNC to places", "ora_trunc(1.999, 2)", "1.99"},
    {"MOD", "ora_mod(7, 3)", "1"},
    {"MOD keeps the dividend's sign", "ora_mod(-7, 3)", "-1"},
    {"MOD by zero", "ora_mod(7, 0)", "7"},
    {"MOD of reals", "ora_mod(7.5, 2)", "1.5"},
    {"ABS", "ora_abs(-3.5)", "3.5"},
};
// MOD differs from division on a zero divisor: ora_mod(7, 0) returns the dividend 7, while
// ora_div(1, 0) raises ORA-01476. Its result takes the dividend's sign, as -7 is -2 * 3 - 1.
INSTANTIATE_TEST_SUITE_P(Numbers, SqlFunctionCase, ::testing::ValuesIn(kNumbers));

// The macro D expands to a string literal that the compiler joins with its neighbours, so the date
// lands in the SQL with its quotes. Month and day names are padded to 9 characters: March gets 4
// blanks before the blank of the format itself, which makes 5 in a row. Fill mode drops that
// padding and also the leading zero of the day.
const TSqlCase kDates[] = {
    {"TO_CHAR without a format", "ora_to_char_date(" D ")", "'01-03-04'"},
    {"TO_CHAR in full", "ora_to_char_date(" D ", 'YYYY-MM-DD HH24:MI:SS')", "'2001-03-04 15:06:07'"},
    {"TO_CHAR lower case, 12 hours", "ora_to_char_date(" D ", 'yyyy/mm/dd hh:mi:ss pm')", "'2001/03/04 03:06:07 pm'"},
    {"TO_CHAR month abbreviation", "ora_to_char_date(" D ", 'DD-MON-YY')", "'04-MAR-01'"},
    {"TO_CHAR month name padded", "ora_to_char_date(" D ", 'Month DD, YYYY')", "'March     04, 2001'"},
    {"TO_CHAR fill mode", "ora_to_char_date(" D ", 'FMMonth DD, YYYY')", "'March 4, 2001'"},
    {"TO_CHAR day names", "ora_to_char_date(" D ", 'Dy DAY')", "'Sun SUNDAY   '"},
    {"TO_CHAR quoted text", "ora_to_char_date(" D ", '\"Year \"YYYY')", "'Year 2001'"},
    {"TO_CHAR meridian with dots", "ora_to_char_date(" D ", 'HH12 A.M.')", "'03 P.M.'"},
    {"TO_CHAR unknown element", "ora_to_char_date(" D ", 'YYYYK')", "ORA-01821"},
    {"TO_CHAR element not worked with", "ora_to_char_date(" D ", 'YYYY Q')", "ORA-03001"},
    {"TO_DATE with dots and a 24-hour time", "ora_to_date('01.03.2001 00:00:00', 'dd.mm.yyyy hh24:mi:ss')", "'2001-03-01 00:00:00'"},
    {"TO_DATE RR, this century", "ora_to_date('01-03-01')", "'2001-03-01 00:00:00'"},
    {"TO_DATE RR, last century", "ora_to_date('99-12-31')", "'1999-12-31 00:00:00'"},
    {"TO_DATE RR with four digits", "ora_to_date('1950-01-02')", "'1950-01-02 00:00:00'"},
    {"TO_DATE month names", "ora_to_date('15-march-2001', 'DD-MON-YYYY')", "'2001-03-15 00:00:00'"},
    {"TO_DATE afternoon", "ora_to_date('2001-03-01 03:00 PM', 'YYYY-MM-DD HH:MI AM')", "'2001-03-01 15:00:00'"},
    {"TO_DATE midnight", "ora_to_date('2001-03-01 12:05 AM', 'YYYY-MM-DD HH:MI AM')", "'2001-03-01 00:05:00'"},
    {"TO_DATE leap day", "ora_to_date('2000-02-29', 'YYYY-MM-DD')", "'2000-02-29 00:00:00'"},
    {"TO_DATE month 13", "ora_to_date('2001-13-01', 'YYYY-MM-DD')", "ORA-01843"},
    {"TO_DATE unknown month name", "ora_to_date('01-FOO-2001', 'DD-MON-YYYY')", "ORA-01843"},
    {"TO_DATE February 29 of 2001", "ora_to_date('2001-02-29', 'YYYY-MM-DD')", "ORA-01847"},
    {"TO_DATE input beyond format", "ora_to_date('2001-01-01 10', 'YYYY-MM-DD')", "ORA-01830"},
    {"TO_DATE literal mismatch", "ora_to_date('2001x01', 'YYYY-MM')", "ORA-01861"},
    {"TO_DATE letters for digits", "ora_to_date('abc')", "ORA-01858"},
    {"TO_DATE hour 25", "ora_to_date('2001-03-01 25', 'YYYY-MM-DD HH24')", "ORA-01850"},
    {"TO_DATE hour 13 of 12", "ora_to_date('2001-03-01 13', 'YYYY-MM-DD HH')", "ORA-01849"},
    {"TO_DATE minute 61", "ora_to_date('2001-03-01 10:61', 'YYYY-MM-DD HH24:MI')", "ORA-01851"},
    {"TO_DATE year 0", "ora_to_date('0000-01-01', 'YYYY-MM-DD')", "ORA-01841"},
    {"TO_DATE element twice", "ora_to_date('2001 2001', 'YYYY YYYY')", "ORA-01810"},
    {"TO_DATE unknown element", "ora_to_date('01', 'KK')", "ORA-01821"},
    {"TRUNC to the day", "ora_trunc_date(" D ")", "'2001-03-04 00:00:00'"},
    {"ROUND to the day", "ora_round_date(" D ")", "'2001-03-05 00:00:00'"},
    {"ROUND to the year", "ora_round_date('2001-07-01 00:00:00', 'YYYY')", "'2002-01-01 00:00:00'"},
    {"TRUNC to the month", "ora_trunc_date(" D ", 'MM')", "'2001-03-01 00:00:00'"},
    {"ROUND to the month", "ora_round_date('2001-12-16 00:00:00', 'MON')", "'2002-01-01 00:00:00'"},
    {"TRUNC to the quarter", "ora_trunc_date('2001-05-20 00:00:00', 'Q')", "'2001-04-01 00:00:00'"},
    {"TRUNC to the week's Sunday", "ora_trunc_date('2001-03-10 23:00:00', 'DAY')", "'2001-03-04 00:00:00'"},
    {"TRUNC to the hour", "ora_trunc_date(" D ", 'HH24')", "'2001-03-04 15:00:00'"},
    {"ROUND to the minute", "ora_round_date(" D ", 'MI')", "'2001-03-04 15:06:00'"},
    {"ROUND to an unknown unit", "ora_round_date(" D ", 'XX')", "ORA-01821"},
    {"TRUNC to a unit not worked with", "ora_trunc_date(" D ", 'IW')", "ORA-03001"},
};
// Rounding goes up from the middle of the unit: 15:06:07 is past noon and gives the next day, the
// 16th gives the next month and July 1 the next year, while 7 seconds leave the minute as it is.
// Truncating 2001-03-10, a Saturday, to the week goes back to Sunday, March 4.
INSTANTIATE_TEST_SUITE_P(Dates, SqlFunctionCase, ::testing::ValuesIn(kDates));

// The arguments after a number are the column's precision and scale, NULL where the declaration
// has none. The size check comes after rounding: 99999.5 becomes 100000, six digits for NUMBER(5),
// and 9.999 becomes 10.00, over the 9.99 that NUMBER(3,2) can hold. Both give ORA-01438.
const TSqlCase kStore[] = {
    {"NUMBER(7,2) rounds the decimal value", "ora_store_number(1.005, 7, 2)", "1.01"},
    {"NUMBER(7,2) rounds away from zero", "ora_store_number(-1.005, 7, 2)", "-1.01"},
    {"NUMBER(5) rounds", "ora_store_number(12345.6, 5, 0)", "12346"},
    {"NUMBER(5) too large", "ora_store_number(123456, 5, 0)", "ORA-01438"},
    {"NUMBER(5) too large once rounded", "ora_store_number(99999.5, 5, 0)", "ORA-01438"},
    {"NUMBER(4,-2)", "ora_store_number(1234, 4, -2)", "1200"},
    {"NUMBER(3,2)", "ora_store_number(9.999, 3, 2)", "ORA-01438"},
    {"INTEGER rounds", "ora_store_number(1.5, NULL, 0)", "2"},
    {"NUMBER(*,2) rounds to its scale", "ora_store_number(-2.345, NULL, 2)", "-2.35"},
    {"FLOAT(5) keeps two significant digits", "ora_store_number(123.45, 5, -127)", "120"},
    {"FLOAT(1) rounds away from zero", "ora_store_number(-0.25, 1, -127)", "-0.3"},
    {"FLOAT(126) keeps the value", "ora_store_number(1.5, 126, -127)", "1.5"},
    {"FLOAT(4) carries into a new digit", "ora_store_number(9.96, 4, -127)", "10"},
    {"bare NUMBER keeps the value", "ora_store_number(1.5, NULL, NULL)", "1.5"},
    {"bare NUMBER from text", "ora_store_number('7', NULL, NULL)", "7"},
    {"NUMBER from non-numeric text", "ora_store_number('abc', NULL, NULL)", "ORA-01722"},
    {"NUMBER that cannot be held", "ora_store_number('1.23456789012345678', NULL, NULL)", "ORA-03001"},
    {"NUMBER NULL", "ora_store_number(NULL, 5, 0)", "NULL"},
    {"VARCHAR2 too long", "ora_store_varchar('abc', 2)", "ORA-01401"},
    {"VARCHAR2 counts bytes", "ora_store_varchar('表示', 3)", "ORA-01401"},
    {"VARCHAR2 just fits", "ora_store_varchar('表示', 4)", "'表示'"},
    {"VARCHAR2 of a number", "ora_store_varchar(7.5, 10)", "'7.5'"},
    {"VARCHAR2 of empty", "ora_store_varchar('', 5)", "NULL"},
    {"CHAR blank-padded", "ora_store_char('ab', 4)", "'ab  '"},
    {"CHAR too long", "ora_store_char('abcde', 4)", "ORA-01401"},
    {"DATE from the session's format", "ora_store_date('01-03-01')", "'2001-03-01 00:00:00'"},
    {"DATE as it is", "ora_store_date('2001-03-01 10:00:00')", "'2001-03-01 10:00:00'"},
    {"DATE from a number", "ora_store_date(5)", "ORA-00932"},
    {"DATE from bad text", "ora_store_date('2001-02-30')", "ORA-01847"},
    {"RAW from hex", "ora_store_raw('0aFF', 2)", "x'0AFF'"},
    {"RAW from odd hex", "ora_store_raw('ABC', 0)", "x'0ABC'"},
    {"RAW from bytes", "ora_store_raw(x'01', 1)", "x'01'"},
    {"RAW from bad hex", "ora_store_raw('XY', 0)", "ORA-01465"},
    {"RAW too long", "ora_store_raw('AABBCC', 2)", "ORA-01401"},
};
INSTANTIATE_TEST_SUITE_P(Store, SqlFunctionCase, ::testing::ValuesIn(kStore));

#undef D

TEST(SqlFunctions, SysdateIsNowToTheSecond)
{
    FunctionsDb db;
    std::string now = db.Eval("SELECT ora_sysdate()");
    // 19 characters of date and time plus the two quotes that Eval adds. This has to be an ASSERT,
    // because substr below throws on an empty string.
    ASSERT_EQ(now.size(), 21u) << now;
    // Skips the opening quote and leaves out the closing one.
    EXPECT_TRUE(IsStoredDate(now.substr(1, 19))) << now;
}

TEST(SqlFunctions, ErrorsCarryTheirArguments)
{
    // Steps the statement by hand, because Eval keeps only the ORA code and this test is about the
    // argument inside the message.
    FunctionsDb db;
    sqlite3_stmt* stmt = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db.Db(), "SELECT ora_instr('abc', 'b', 1, 0)", -1, &stmt, nullptr), SQLITE_OK);
    EXPECT_EQ(sqlite3_step(stmt), SQLITE_ERROR);
    // Finalizing a statement whose last step failed reports that same error again, so the
    // connection still holds its message for SqliteError on the next line.
    sqlite3_finalize(stmt);
    EXPECT_STREQ(SqliteError(db.Db()).what(), "ORA-01428: argument '0' is out of range\n");
}

// Values is pasted into an INSERT as its list of rows, so each row needs its own parentheses. Sum
// and Avg are written in the form Eval returns.
struct TAggregateCase
{
    const char* Name;
    const char* Values; // rows for VALUES
    const char* Sum;
    const char* Avg;
};
void PrintTo(const TAggregateCase& C, std::ostream* Os) { *Os << C.Name; }

class AggregateCase : public ::testing::TestWithParam<TAggregateCase> {};

TEST_P(AggregateCase, SumAndAverageAsTheServer)
{
    FunctionsDb db;
    // The column is declared without a type, so SQLite applies no affinity and '3' reaches the
    // aggregate as text. A numeric column would have converted it on insert, and the conversion
    // inside ora_sum and ora_avg would go untested.
    db.Exec(std::string("CREATE TABLE t(x); INSERT INTO t VALUES ") + GetParam().Values);
    EXPECT_EQ(db.Eval("SELECT ora_sum(x) FROM t"), GetParam().Sum);
    EXPECT_EQ(db.Eval("SELECT ora_avg(x) FROM t"), GetParam().Avg);
}

// NULL and the empty string count neither in the sum nor in the divisor: 1 + 2 + 4 is 7, and 7 / 3
// is 2.33333333333333. Twice the largest integer is 18446744073709551614, whose 20 digits a real
// cannot hold, so the sum is refused rather than rounded.
INSTANTIATE_TEST_SUITE_P(Aggregates, AggregateCase, ::testing::Values(
    TAggregateCase{"integers", "(1), (2), (NULL), (4)", "7", "2.33333333333333"},
    TAggregateCase{"reals to 15 digits", "(0.1), (0.2), ('3')", "3.3", "1.1"},
    TAggregateCase{"only NULLs", "(NULL), ('')", "NULL", "NULL"},
    TAggregateCase{"text not a number", "(1), ('abc')", "ORA-01722", "ORA-01722"},
    TAggregateCase{"beyond 64 bits", "(9223372036854775807), (9223372036854775807)", "ORA-03001", "ORA-03001"}));

// The C++ core as the statement side calls it for binds and defines.
TEST(FunctionsCore, NumberTextRoundTrips)
{
    // Each text is already in the form NumberText writes, with no zero before the point and none
    // at the end. A text such as 0.5 would come back as .5 and fail the comparison.
    const char* const texts[] = {"7", ".5", "-.5", "1.1", "123456789012345", ".000123", "-42.25"};
    for (const char* t : texts)
        EXPECT_EQ(NumberText(ParseNumber(t)), t);
    // A whole number becomes an integer however it was written, so 3 and 3.0 end up as the same
    // kind of value.
    EXPECT_EQ(ParseNumber("3.0").Kind, TValue::vkInteger);
    EXPECT_EQ(ParseNumber("3.5").Kind, TValue::vkReal);
}

TEST(FunctionsCore, DatesThroughFormatsAndBack)
{
    std::string stored = DateFromText("2001-03-04 15:06:07", "YYYY-MM-DD HH24:MI:SS");
    EXPECT_EQ(stored, "2001-03-04 15:06:07");
    // Without a format DateText writes the two-digit year first, then month and day, and leaves
    // out the time.
    EXPECT_EQ(DateText(stored), "01-03-04");
    // Half a day is 12 hours, which takes 15:06:07 past midnight to 03:06:07 on the 5th.
    EXPECT_EQ(DateText(DateAdd(stored, TValue::OfReal(0.5))), "01-03-05");
    // The text has the right form, but 2001 has no February 29, so the check has to look at the
    // calendar as well as the layout.
    EXPECT_FALSE(IsStoredDate("2001-02-29 00:00:00"));
    try {
        DateFromText("2001-02-29", "YYYY-MM-DD");
        // Reached only when DateFromText returns normally; without this line a missing exception
        // would let the test pass.
        ADD_FAILURE() << "no error";
    } catch (const EOra& e) {
        EXPECT_EQ(e.Code, 1847);
    }
}

TEST(FunctionsCore, LikeMatchesShiftJisCharacters)
{
    // The third argument is the escape character, and -1 stands for none, since no byte has that
    // value.
    EXPECT_TRUE(LikeMatch("表示", "_示", -1));
    EXPECT_FALSE(LikeMatch("ア", "ダ", -1)); // 83 41 against 83 5F
    // With # as the escape, the % after it matches only a percent sign.
    EXPECT_TRUE(LikeMatch("a%b", "a#%b", '#'));
    // The % accepts zero characters, so it matches an empty text, while _ in the next check needs
    // exactly one.
    EXPECT_TRUE(LikeMatch("", "%", -1));
    EXPECT_FALSE(LikeMatch("", "_", -1));
}

} // namespace
