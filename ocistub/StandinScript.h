// SQL scripts for the stand-in server: a script file (code-page-932 bytes) cut into the
// statements and the few commands that standin-sql.exe runs, in the manner of SQL*Plus.
//
// A statement ends with ";" at the end of a line (blanks may follow; the ";" is not part of it)
// or with a line holding only "/". A PL/SQL unit (CREATE [OR REPLACE] PROCEDURE, FUNCTION,
// PACKAGE [BODY], TRIGGER, or a block starting with DECLARE or BEGIN) ends only with a "/" line
// and keeps its semicolons. Literals, quoted identifiers and comments end nothing. Between
// statements, comments, REM[ARK] lines, SET lines and blank lines are skipped; inside one they
// are part of its text.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace Standin {

struct TScriptItem
{
    enum TKind {
        skStatement, // Text: the statement, without its ending ";" or "/" line
        skConnect,   // Text: USER/PASSWORD[@ALIAS]
        skPrompt,    // Text: what to print
        skExit,      // the script ends here
        skError      // Text: why the script cannot go on from here (a statement left open)
    };
    TKind Kind = skStatement;
    std::string Text;
    size_t Line = 0; // the first line, from 1
};

std::vector<TScriptItem> SplitScript(const std::string& Script);

// USER/PASSWORD[@ALIAS] taken apart; false when the user or the password is missing. A part in
// double quotes may hold "/" and "@"; a quoted password comes without its quotes.
struct TLogin
{
    std::string User, Password, Alias;
};
bool SplitLogin(const std::string& Text, TLogin& Login);

} // namespace Standin
