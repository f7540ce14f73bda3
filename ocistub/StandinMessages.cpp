// The Oracle message texts the stand-in raises, as the real server and client word them.
#include "StandinEngine.h"

#include <cstdio>

namespace Standin {
namespace {

// Turns an Oracle error code and its arguments into one finished line of text. A constant table
// pairs codes with templates, and the vector form of OraMessage scans it, fills the placeholders
// and returns at the first match; the single-argument form only wraps its string and calls that
// one. A code without an entry still yields text, so callers get no failure signal from the
// lookup. Both outcomes start with the same ORA- prefix and end in a newline. Nothing here changes
// after start-up, so calls may come in any order.
struct TMessage
{
    // The plain positive number, without the ORA- prefix or leading zeros: unique constraint is 1
    // here and becomes ORA-00001 only when the message is built.
    sb4 Code;
    // Holds neither the prefix nor the final newline, since OraMessage adds both. It must not be
    // null, because the fill loop dereferences it at once. Only %s is special: the text never
    // reaches printf, so something like %d would be copied out literally. Newlines inside are
    // allowed, as in 6550.
    const char* Text; // each %s takes the next argument
};

// Order carries no meaning, since the lookup is linear: 600 stands after 2289, for example. A new
// entry can go anywhere, but a second entry with the same code would never be reached. The array
// takes its size from the initialiser, so no count has to be kept in step.
const TMessage kMessages[] = {
    {1, "unique constraint (%s) violated"},
    {54, "resource busy and acquire with NOWAIT specified or timeout expired"},
    {900, "invalid SQL statement"},
    {904, "%s: invalid identifier"},
    {933, "SQL command not properly ended"},
    {936, "missing expression"},
    {942, "table or view does not exist"},
    {955, "name is already used by an existing object"},
    {988, "missing or invalid password(s)"},
    {1001, "invalid cursor"},
    {1002, "fetch out of sequence"},
    {1004, "default username feature not supported; logon denied"},
    {1005, "null password given; logon denied"},
    {1007, "variable not in select list"},
    {1008, "not all variables bound"},
    {1012, "not logged on"},
    {1013, "user requested cancel of current operation"},
    {1017, "invalid username/password; logon denied"},
    {1031, "insufficient privileges"},
    {1432, "public synonym to be dropped does not exist"},
    {1434, "private synonym to be dropped does not exist"},
    {1775, "looping chain of synonyms"},
    {1036, "illegal variable name/number"},
    {1086, "savepoint '%s' never established in this session or is invalid"},
    {1400, "cannot insert NULL into (%s)"},
    {1403, "no data found"},
    {1405, "fetched column value is NULL"},
    {1406, "fetched column value was truncated"},
    {1453, "SET TRANSACTION must be first statement of transaction"},
    {1456, "may not perform insert/delete/update operation inside a READ ONLY transaction"},
    {1722, "invalid number"},
    {2089, "COMMIT is not allowed in a subordinate session"},
    {2289, "sequence does not exist"},
    {600, "internal error code, arguments: [%s], [%s], [%s], [%s], [%s], [%s], [%s], [%s], [%s], "
          "[%s], [%s], [%s]"},
    {3001, "unimplemented feature"},
    {3113, "end-of-file on communication channel"},
    {3114, "not connected to ORACLE"},
    {3123, "operation would block"},
    {4030, "out of process memory when trying to allocate %s bytes (%s,%s)"},
    {8002, "sequence %s.CURRVAL is not yet defined in this session"},
    {12154, "TNS:could not resolve the connect identifier specified"},
    {12514, "TNS:listener does not currently know of service requested in connect descriptor"},
    {12541, "TNS:no listener"},
    {12560, "TNS:protocol adapter error"},
    {22902, "CURSOR expression not allowed"},
    {24300, "bad value for mode"},
    {24309, "already connected to a server"},
    {24313, "user already authenticated"},
    {24315, "illegal attribute type"},
    {24324, "service handle not initialized"},
    {24327, "need explicit attach before authenticating a user"},
    {24328, "illegal attribute value"},
    {24337, "statement handle not prepared"},
    {24374, "define not done before fetch or execute and fetch"},
    {24756, "transaction does not exist"},
    {24757, "duplicate transaction identifier"},
    {24761, "transaction rolled back"},
    {24767, "transaction branch prepare returns read-only"},
    {24769, "cannot forget an active transaction"},
    {24776, "cannot start a new transaction"},
    {28000, "the account is locked"},
    {28001, "the password has expired"},
    {28002, "the password will expire within %s days"},
    {28008, "invalid old password"},
    // The server's SQL
    {902, "invalid datatype"},
    {903, "invalid table name"},
    {905, "missing keyword"},
    {906, "missing left parenthesis"},
    {907, "missing right parenthesis"},
    {909, "invalid number of arguments"},
    {910, "specified length too long for its datatype"},
    {911, "invalid character"},
    {913, "too many values"},
    {917, "missing comma"},
    {918, "column ambiguously defined"},
    {920, "invalid relational operator"},
    {921, "unexpected end of SQL command"},
    {922, "missing or invalid option"},
    {923, "FROM keyword not found where expected"},
    {932, "inconsistent datatypes: expected %s got %s"},
    {934, "group function is not allowed here"},
    {937, "not a single-group group function"},
    {938, "not enough arguments for function"},
    {939, "too many arguments for function"},
    {947, "not enough values"},
    {957, "duplicate column name"},
    {980, "synonym translation is no longer valid"},
    {960, "ambiguous column naming in select list"},
    {972, "identifier is too long"},
    {979, "not a GROUP BY expression"},
    {997, "illegal use of LONG datatype"},
    {1045, "user %s lacks CREATE SESSION privilege; logon denied"},
    {1401, "inserted value too large for column"},
    {1407, "cannot update (%s) to NULL"},
    {1408, "such column list already indexed"},
    {1410, "invalid ROWID"},
    {1417, "a table may be outer joined to at most one other table"},
    {1418, "specified index does not exist"},
    {1422, "exact fetch returns more than requested number of rows"},
    {1427, "single-row subquery returns more than one row"},
    {1438, "value larger than specified precision allowed for this column"},
    {1455, "converting column overflows integer datatype"},
    {1468, "a predicate may reference only one outer-joined table"},
    {1476, "divisor is equal to zero"},
    {1481, "invalid number format model"},
    {1704, "string literal too long"},
    {1719, "outer join operator (+) not allowed in operand of OR or IN"},
    {1724, "floating point precision is out of range (1 to 126)"},
    {1727, "numeric precision specifier is out of range (1 to 38)"},
    {1728, "numeric scale specifier is out of range (-84 to 127)"},
    {1732, "data manipulation operation not legal on this view"},
    {1733, "virtual column not allowed here"},
    {1740, "missing double quote in identifier"},
    {1741, "illegal zero-length identifier"},
    {1754, "a table may contain only one column of type LONG"},
    {1756, "quoted string not properly terminated"},
    {1785, "ORDER BY item must be the number of a SELECT-list expression"},
    {1786, "FOR UPDATE of this query expression is not allowed"},
    {1789, "query block has incorrect number of result columns"},
    {1790, "expression must have same datatype as corresponding expression"},
    {1810, "format code appears twice"},
    {1821, "date format not recognized"},
    {1830, "date format picture ends before converting entire input string"},
    {1841, "(full) year must be between -4713 and +9999, and not be 0"},
    {1843, "not a valid month"},
    {1847, "day of month must be between 1 and last day of month"},
    {1849, "hour must be between 1 and 12"},
    {1850, "hour must be between 0 and 23"},
    {1851, "minutes must be between 0 and 59"},
    {1852, "seconds must be between 0 and 59"},
    {1858, "a non-numeric character was found where a numeric was expected"},
    {1861, "literal does not match format string"},
    {1918, "user '%s' does not exist"},
    {1919, "role '%s' does not exist"},
    {1920, "user name '%s' conflicts with another user or role name"},
    {1922, "CASCADE must be specified to drop '%s'"},
    {1940, "cannot drop a user that is currently connected"},
    {2260, "table can have only one primary key"},
    {2264, "name already used by an existing constraint"},
    {2270, "no matching unique or primary key for this column-list"},
    {2287, "sequence number not allowed here"},
    {2290, "check constraint (%s) violated"},
    {2291, "integrity constraint (%s) violated - parent key not found"},
    {2292, "integrity constraint (%s) violated - child record found"},
    {2429, "cannot drop index used for enforcement of unique/primary key"},
    {2449, "unique/primary keys in table referenced by foreign keys"},
    {4043, "object %s does not exist"},
    {4080, "trigger '%s' does not exist"},
    {22275, "invalid LOB locator specified"},
    {22289, "cannot perform %s operation on an unopened file or LOB"},
    {22293, "LOB already opened in the same transaction"},
    {22920, "row containing the LOB value is not locked"},
    {22990, "LOB locators cannot span transactions"},
    {22926, "specified trim length is greater than current LOB value's length"},
    {6502, "PL/SQL: numeric or value error%s"},
    {6550, "line %s, column %s:\n%s"},
    {1484, "arrays can only be bound to PL/SQL statements"},
    {24333, "zero iteration count"},
    {24334, "no descriptor for this position"},
    {24338, "statement handle not executed"},
    {24801, "illegal parameter value in OCI lob function"},
    {1424, "missing or illegal character following the escape character"},
    {1425, "escape character must be character string of length 1"},
    {1426, "numeric overflow"},
    {1428, "argument '%s' is out of range"},
    {1465, "invalid hex number"},
    {1846, "not a valid day of the week"},
    {1855, "AM/A.M. or PM/P.M. required"},
    {30001, "trim set should have only one character"},
    {30005, "missing or invalid WAIT interval"},
    {908, "missing NULL keyword"},
    {924, "missing BY keyword"},
    {925, "missing INTO keyword"},
    {926, "missing VALUES keyword"},
    {927, "missing equal sign"},
    {928, "missing SELECT keyword"},
    {971, "missing SET keyword"},
    {1791, "not a SELECTed expression"},
    {8004, "sequence %s.NEXTVAL exceeds MAXVALUE and cannot be instantiated"},
    {901, "invalid CREATE command"},
    {1452, "cannot CREATE UNIQUE INDEX; duplicate keys found"},
    {1723, "zero-length columns are not allowed"},
    {1730, "invalid number of column names specified"},
    {1917, "user or role '%s' does not exist"},
    {4081, "trigger '%s' already exists"},
};

} // namespace

// Args may be shorter or longer than the template needs. A placeholder without an argument becomes
// empty text, and surplus arguments are ignored. So 6502 without arguments reads "ORA-06502:
// PL/SQL: numeric or value error", and 600 with two arguments fills the first two brackets and
// leaves the other ten as [].
std::string OraMessage(sb4 Code, const std::vector<std::string>& Args)
{
    // Room for the widest int: 4 characters of "ORA-", up to 11 for the number with its sign, 2
    // for the colon and blank, and the terminator make 18.
    char head[32];
    // Pads to five digits with zeros, so 54 gives "ORA-00054: " while 12154 is already full width.
    // This runs before the search because the fallback below needs the same prefix.
    snprintf(head, sizeof head, "ORA-%05d: ", static_cast<int>(Code));
    for (const TMessage& m : kMessages) {
        if (m.Code != Code)
            continue;
        // Built in one pass, so that an argument holding "%s" is taken as it is.
        std::string text = head;
        // Index of the argument the next placeholder takes; it moves by placeholder and not by
        // character, so arguments are matched strictly from left to right.
        size_t next = 0;
        for (const char* p = m.Text; *p; ++p) {
            // Looking one character ahead stays within the string: if the percent sign is the last
            // character, p[1] is the terminator and the test fails. A percent sign followed by
            // anything but s is ordinary text.
            if (p[0] == '%' && p[1] == 's') {
                // The bound is tested for each placeholder, which is what lets a template ask for
                // more arguments than were given.
                if (next < Args.size())
                    text += Args[next];
                ++next;
                // Skips the percent sign, and the loop's own increment skips the s; without this
                // step the letter s would appear after every argument.
                ++p;
            } else {
                text += *p;
            }
        }
        return text + "\n";
    }
    // Reached only when no entry matched; Args plays no part from here on. The fixed words take 48
    // characters and the number at most 11, so the text fits with its terminator.
    char unknown[96];
    // The number appears twice in the result, padded in the prefix and plain here: code 99 gives
    // "ORA-00099: Message 99 not found;" followed by the product and facility.
    snprintf(unknown, sizeof unknown, "Message %d not found;  product=RDBMS; facility=ORA",
             static_cast<int>(Code));
    // One operand has to be a std::string, as two character arrays cannot be joined with +.
    return head + std::string(unknown) + "\n";
}

// For templates with a single placeholder: 904 with "X" gives "ORA-00904: X: invalid identifier".
// With a template of several, such as 932, the string fills the first and the rest stay empty.
std::string OraMessage(sb4 Code, const std::string& Arg)
{
    // The vector type is spelled out to select the other overload; a bare {Arg} would match this
    // function's own string parameter and recurse without end.
    return OraMessage(Code, std::vector<std::string>{Arg});
}

} // namespace Standin
