/*
 * Checks, from tables of cases, how a script is cut into statements and client commands and how a
 * login string is taken apart. Each script goes through SplitScript, its items are written as
 * lines of kind, starting line and text, and the whole list is compared, so a missing, extra or
 * misplaced item fails the case. Faults in a script are expected as items of the same list, behind
 * the statements read before them. Each login goes through SplitLogin, whose parts are compared
 * only where the login is to be accepted. The cases share no state and can run in any order.
 */
#include "StandinScript.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Standin;

namespace {

// An item as one line: "statement 3: SELECT 1 FROM DUAL", so a failure shows the whole split.
std::vector<std::string> Items(const std::string& Script)
{
    // Indexed by the item's Kind, so the words must stand in the order of that enumeration's
    // values. A kind added there needs its word here, or the lookup below reads past the array.
    static const char* const kinds[] = {"statement", "connect", "prompt", "exit", "error"};
    std::vector<std::string> r;
    // The list returned by SplitScript is a temporary that the range-for keeps alive to the end of
    // the loop, so the reference to each item stays valid.
    for (const TScriptItem& item : SplitScript(Script))
        r.push_back(std::string(kinds[item.Kind]) + " " + std::to_string(item.Line) + ": " + item.Text);
    return r;
}

// One script and the lines Items must give for it, in script order. Lines count from 1 and name
// the line where the statement's own text begins: "\nSELECT 1" is statement 2, and a comment or
// blank line before a statement is not part of it.
struct TSplitCase
{
    const char* Name;
    const char* Script;
    std::vector<std::string> Expected;
};
// GoogleTest finds this by the argument's type, so it must stay in the namespace of TSplitCase.
// Without it a failure would show the parameter as raw bytes instead of the case's name.
void PrintTo(const TSplitCase& C, std::ostream* Os) { *Os << C.Name; }

class SplitScriptCase : public ::testing::TestWithParam<TSplitCase> {};

TEST_P(SplitScriptCase, GivesTheStatementsAndCommands)
{
    EXPECT_EQ(Items(GetParam().Script), GetParam().Expected);
}

INSTANTIATE_TEST_SUITE_P(Script, SplitScriptCase, ::testing::Values(
    TSplitCase{"semicolon at the line end, blanks after it",
               "SELECT 1 FROM DUAL;\nselect 2\n  from dual ;  \n",
               {"statement 1: SELECT 1 FROM DUAL", "statement 2: select 2\n  from dual"}},
    TSplitCase{"slash line",
               "\nSELECT 1\nFROM DUAL\n  /  \nSELECT 2 FROM DUAL\n/",
               {"statement 2: SELECT 1\nFROM DUAL", "statement 5: SELECT 2 FROM DUAL"}},
    TSplitCase{"semicolon inside the line is no end",
               "SELECT ';' FROM DUAL; SELECT 2 FROM DUAL;\n",
               {"statement 1: SELECT ';' FROM DUAL; SELECT 2 FROM DUAL"}},
    TSplitCase{"semicolon and slash inside a literal",
               "INSERT INTO T VALUES ('a;\n/\nit''s;\nb');\n",
               {"statement 1: INSERT INTO T VALUES ('a;\n/\nit''s;\nb')"}},
    TSplitCase{"semicolon inside a quoted identifier",
               "SELECT 1 \"a;\n\" FROM DUAL;\n",
               {"statement 1: SELECT 1 \"a;\n\" FROM DUAL"}},
    TSplitCase{"semicolon inside comments",
               "SELECT 1 -- not the end;\nFROM /* nor;\nthis; */ DUAL;\n",
               {"statement 1: SELECT 1 -- not the end;\nFROM /* nor;\nthis; */ DUAL"}},
    TSplitCase{"comment after the semicolon",
               "SELECT 1 FROM DUAL; -- done\n/\n",
               {"statement 1: SELECT 1 FROM DUAL; -- done"}},
    TSplitCase{"a literal holding 表示 and ソ (trail byte 5C) before its quote",
               "INSERT INTO 表示 VALUES ('表示', 'ソ');\nSELECT 'ポ' || '表' FROM DUAL;\n",
               {"statement 1: INSERT INTO 表示 VALUES ('表示', 'ソ')",
                "statement 2: SELECT 'ポ' || '表' FROM DUAL"}},
    TSplitCase{"skipped between statements: REM, SET, comments, blank lines, ampersand is text",
               "REM a;\nremark b\n-- c;\n/* d;\n*/  /* e */\nSET ECHO ON\n\n"
               "  SELECT 'A&B' FROM DUAL;\n",
               {"statement 8: SELECT 'A&B' FROM DUAL"}},
    TSplitCase{"a comment before a statement on its line",
               "/* first */ SELECT 1 FROM DUAL;\n",
               {"statement 1: SELECT 1 FROM DUAL"}},
    TSplitCase{"REM and SET inside a statement are its text",
               "UPDATE T\nSET X = 1\nREM\n;\n",
               {"statement 1: UPDATE T\nSET X = 1\nREM"}},
    TSplitCase{"commands",
               "CONNECT scott/tiger\nconnect SYSTEM/MANAGER@DEMO.WORLD;\nPROMPT   表示 ready\nPROMPT\n"
               "EXIT\nSELECT 1 FROM DUAL;\n",
               {"connect 1: scott/tiger", "connect 2: SYSTEM/MANAGER@DEMO.WORLD", "prompt 3: 表示 ready",
                "prompt 4: ", "exit 5: "}},
    TSplitCase{"a procedure keeps its semicolons and comments",
               "CREATE OR REPLACE PROCEDURE raise_sal(p NUMBER) IS\n  -- raises; by p\nBEGIN\n"
               "  UPDATE emp SET sal = sal + p; /* all; */\nEND;\n/\n",
               {"statement 1: CREATE OR REPLACE PROCEDURE raise_sal(p NUMBER) IS\n  -- raises; by p\n"
                "BEGIN\n  UPDATE emp SET sal = sal + p; /* all; */\nEND;"}},
    TSplitCase{"a package body whose kind comes on the next line",
               "create or replace\npackage body pk as\n  x number;\nend;\n/\n",
               {"statement 1: create or replace\npackage body pk as\n  x number;\nend;"}},
    TSplitCase{"a trigger, a function and blocks",
               "CREATE TRIGGER trg BEFORE INSERT ON emp\nFOR EACH ROW\nBEGIN\n  :new.x := 1;\nEND;\n/\n"
               "CREATE FUNCTION f RETURN NUMBER IS BEGIN RETURN 1; END;\n/\n"
               "DECLARE\n  n NUMBER;\nBEGIN\n  n := 1;\nEND;\n/\nbegin null; end;\n/\n",
               {"statement 1: CREATE TRIGGER trg BEFORE INSERT ON emp\nFOR EACH ROW\nBEGIN\n  :new.x := 1;\nEND;",
                "statement 7: CREATE FUNCTION f RETURN NUMBER IS BEGIN RETURN 1; END;",
                "statement 9: DECLARE\n  n NUMBER;\nBEGIN\n  n := 1;\nEND;",
                "statement 15: begin null; end;"}},
    TSplitCase{"tables and views named like units end at a semicolon",
               "CREATE TABLE PROCEDURE_LOG (X NUMBER);\nCREATE OR REPLACE VIEW TRIGGER_V AS SELECT 1 X FROM DUAL;\n",
               {"statement 1: CREATE TABLE PROCEDURE_LOG (X NUMBER)",
                "statement 2: CREATE OR REPLACE VIEW TRIGGER_V AS SELECT 1 X FROM DUAL"}},
    TSplitCase{"CR LF line ends",
               "SELECT 1\r\nFROM DUAL;\r\nPROMPT ok\r\n",
               {"statement 1: SELECT 1\nFROM DUAL", "prompt 3: ok"}},
    TSplitCase{"a last statement left open",
               "SELECT 1 FROM DUAL;\n\nSELECT 2\nFROM DUAL\n",
               {"statement 1: SELECT 1 FROM DUAL",
                "error 3: the statement has no ending \";\" or \"/\" line"}},
    TSplitCase{"a literal left open swallows the rest",
               "SELECT 1 FROM DUAL;\nINSERT INTO T\nVALUES ('abc);\nSELECT 1 FROM DUAL;\n",
               {"statement 1: SELECT 1 FROM DUAL", "error 3: the quoted string opened here is not closed"}},
    TSplitCase{"a quoted name left open",
               "SELECT \"A\nFROM DUAL;\n",
               {"error 1: the quoted name opened here is not closed"}},
    TSplitCase{"a comment left open inside a statement",
               "SELECT 1\nFROM DUAL /* no end;\n",
               {"error 2: the comment opened here is not closed"}},
    TSplitCase{"a closed literal before a missing end",
               "SELECT 'a;'\nFROM DUAL\n",
               {"error 1: the statement has no ending \";\" or \"/\" line"}},
    TSplitCase{"a unit without its slash",
               "BEGIN\n  NULL;\nEND;\n",
               {"error 1: the statement has no ending \";\" or \"/\" line"}},
    TSplitCase{"a comment left open",
               "SELECT 1 FROM DUAL;\n/* no end\nSELECT 2 FROM DUAL;\n",
               {"statement 1: SELECT 1 FROM DUAL", "error 2: the comment is not closed"}}));

// A login as typed and its expected parts. User, Password and Alias are compared only when Valid
// is set, so refused logins leave them empty here.
struct TLoginCase
{
    const char* Name;
    const char* Text;
    bool Valid;
    const char* User;
    const char* Password;
    // Empty for a login without an @; an @ with nothing after it makes the login invalid instead.
    const char* Alias;
};
void PrintTo(const TLoginCase& C, std::ostream* Os) { *Os << C.Name; }

class SplitLoginCase : public ::testing::TestWithParam<TLoginCase> {};

TEST_P(SplitLoginCase, TakesTheLoginApart)
{
    const TLoginCase& c = GetParam();
    TLogin login;
    // An assertion that stops the test, because after a wrong verdict the parts would only add
    // misleading failures. What a refused login leaves in the structure is not checked.
    ASSERT_EQ(SplitLogin(c.Text, login), c.Valid);
    if (c.Valid) {
        EXPECT_EQ(login.User, c.User);
        EXPECT_EQ(login.Password, c.Password);
        EXPECT_EQ(login.Alias, c.Alias);
    }
}

// A slash or @ inside double quotes does not divide: ODD1/"p@s/s"@ORCL has the password p@s/s and
// the alias ORCL. The quotes are taken off a password but stay on a user name, where they carry
// its exact case. In the last case the second byte of ァ has the value of an @, so a search byte by
// byte would cut the password in the middle of a character.
INSTANTIATE_TEST_SUITE_P(Logins, SplitLoginCase, ::testing::Values(
    TLoginCase{"user and password", "scott/tiger", true, "scott", "tiger", ""},
    TLoginCase{"with an alias", "SYSTEM/MANAGER@DEMO.WORLD", true, "SYSTEM", "MANAGER", "DEMO.WORLD"},
    TLoginCase{"Japanese password", "scott/ポイント@ORCL", true, "scott", "ポイント", "ORCL"},
    TLoginCase{"no password", "scott", false, "", "", ""},
    TLoginCase{"empty password", "scott/@ORCL", false, "", "", ""},
    TLoginCase{"no user", "/tiger", false, "", "", ""},
    TLoginCase{"empty alias", "scott/tiger@", false, "", "", ""},
    TLoginCase{"quoted password holding @ and /", "ODD1/\"p@s/s\"@ORCL", true, "ODD1", "p@s/s", "ORCL"},
    TLoginCase{"quoted user", "\"a/b@c\"/x@ORCL", true, "\"a/b@c\"", "x", "ORCL"},
    TLoginCase{"a trail byte 40 is no @", "scott/ァ@ORCL", true, "scott", "ァ", "ORCL"}));

} // namespace
