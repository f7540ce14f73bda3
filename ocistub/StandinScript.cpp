// Cutting a SQL script into statements and commands.
#include "StandinScript.h"

#include "StandinSql.h"

namespace Standin {

namespace {

// The splitter is also built into standin-sql.exe, which has no engine: only the header's
// inline lead-byte test is used here.
size_t CharLength(const std::string& S, size_t I)
{
    return I + 1 < S.size() && IsSjisLead(static_cast<unsigned char>(S[I])) ? 2 : 1;
}

// The position after Key (upper-case ASCII) when S holds it at I in any case, else npos; a
// double-byte character never matches, as its lead byte is no letter.
size_t KeywordEnd(const std::string& S, size_t I, const char* Key)
{
    for (; *Key; ++Key, ++I)
        if (I >= S.size() || (S[I] & ~0x20) != *Key)
            return std::string::npos;
    return I;
}

bool IsKeyword(const std::string& Word, const char* Key) { return KeywordEnd(Word, 0, Key) == Word.size(); }

bool IsBlank(char C) { return C == ' ' || C == '\t' || C == '\f' || C == '\v'; }

bool IsWordChar(unsigned char C)
{
    return (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z') || (C >= '0' && C <= '9') || C == '_' ||
           C == '$' || C == '#' || C >= 0x80;
}

size_t SkipBlanks(const std::string& S, size_t I)
{
    while (I < S.size() && IsBlank(S[I]))
        ++I;
    return I;
}

std::string TrimRight(std::string S)
{
    while (!S.empty() && (IsBlank(S.back()) || S.back() == '\n' || S.back() == '\r'))
        S.pop_back();
    return S;
}

// Whether the line, from I, starts with the command Word (any case) followed by a blank or
// the line's end; Rest then gets the position after the word.
bool IsCommand(const std::string& Line, size_t I, const char* Word, size_t& Rest)
{
    size_t end = KeywordEnd(Line, I, Word);
    if (end == std::string::npos || (end < Line.size() && !IsBlank(Line[end])))
        return false;
    Rest = end;
    return true;
}

// A line holding only "/".
bool IsSlashLine(const std::string& Line)
{
    size_t i = SkipBlanks(Line, 0);
    return i < Line.size() && Line[i] == '/' && SkipBlanks(Line, i + 1) == Line.size();
}

// Whether the first words of a statement make a PL/SQL unit, which only a "/" line ends.
bool IsUnit(const std::vector<std::string>& Words)
{
    if (Words.empty())
        return false;
    if (IsKeyword(Words[0], "DECLARE") || IsKeyword(Words[0], "BEGIN"))
        return true;
    if (!IsKeyword(Words[0], "CREATE"))
        return false;
    size_t kind = Words.size() > 2 && IsKeyword(Words[1], "OR") && IsKeyword(Words[2], "REPLACE") ? 3 : 1;
    if (kind >= Words.size())
        return false;
    const std::string& w = Words[kind];
    return IsKeyword(w, "PROCEDURE") || IsKeyword(w, "FUNCTION") || IsKeyword(w, "PACKAGE") ||
           IsKeyword(w, "TRIGGER");
}

// Where the scan stands at a character: in plain text, a literal, a quoted identifier or a
// comment. Literals, identifiers and /* */ comments may run over several lines.
enum TState { stPlain, stLiteral, stQuoted, stBlockComment };

class TSplitter
{
public:
    explicit TSplitter(const std::string& Script) : FScript(Script) {}

    std::vector<TScriptItem> Run()
    {
        size_t lineNo = 0;
        for (size_t at = 0; at <= FScript.size() && !FExit;) {
            size_t end = FScript.find('\n', at);
            if (end == std::string::npos)
                end = FScript.size();
            std::string line = FScript.substr(at, end - at);
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            FLine = ++lineNo;
            if (FInStatement)
                StatementLine(line);
            else
                IdleLine(line, lineNo);
            if (end == FScript.size())
                break;
            at = end + 1;
        }
        if (FExit)
            return std::move(FItems);
        if (FInStatement && FState == stLiteral)
            FItems.push_back({TScriptItem::skError, "the quoted string opened here is not closed", FOpenLine});
        else if (FInStatement && FState == stQuoted)
            FItems.push_back({TScriptItem::skError, "the quoted name opened here is not closed", FOpenLine});
        else if (FInStatement && FState == stBlockComment)
            FItems.push_back({TScriptItem::skError, "the comment opened here is not closed", FOpenLine});
        else if (FInStatement)
            FItems.push_back({TScriptItem::skError,
                              "the statement has no ending \";\" or \"/\" line", FStart});
        else if (FState == stBlockComment)
            FItems.push_back({TScriptItem::skError, "the comment is not closed", FCommentLine});
        return std::move(FItems);
    }

private:
    // A line between statements: comments, commands, or the start of a statement.
    void IdleLine(const std::string& Line, size_t LineNo)
    {
        size_t i = 0;
        for (;;) {
            if (FState == stBlockComment) {
                size_t close = Line.find("*/", i);
                if (close == std::string::npos)
                    return;
                FState = stPlain;
                i = close + 2;
            }
            i = SkipBlanks(Line, i);
            if (Line.compare(i, 2, "/*") == 0) {
                FState = stBlockComment;
                FCommentLine = LineNo;
                i += 2;
                continue;
            }
            break;
        }
        if (i == Line.size() || Line.compare(i, 2, "--") == 0 || IsSlashLine(Line.substr(i)))
            return;
        size_t rest = 0;
        if (IsCommand(Line, i, "REM", rest) || IsCommand(Line, i, "REMARK", rest) ||
            IsCommand(Line, i, "SET", rest))
            return;
        if (IsCommand(Line, i, "PROMPT", rest)) {
            FItems.push_back({TScriptItem::skPrompt, TrimRight(Line.substr(SkipBlanks(Line, rest))),
                              LineNo});
            return;
        }
        if (IsCommand(Line, i, "EXIT", rest)) {
            FItems.push_back({TScriptItem::skExit, std::string(), LineNo});
            FExit = true;
            return;
        }
        if (IsCommand(Line, i, "CONNECT", rest)) {
            std::string login = TrimRight(Line.substr(SkipBlanks(Line, rest)));
            if (!login.empty() && login.back() == ';')
                login = TrimRight(login.substr(0, login.size() - 1));
            FItems.push_back({TScriptItem::skConnect, login, LineNo});
            return;
        }
        FInStatement = true;
        FStart = LineNo;
        FText.clear();
        FWords.clear();
        FCollecting = true;
        ScanLine(Line, i);
    }

    void StatementLine(const std::string& Line)
    {
        if (FState == stPlain && IsSlashLine(Line)) {
            Finish(FText);
            return;
        }
        FText += '\n';
        ScanLine(Line, 0);
    }

    // Scans the statement's line from I, adds it to the statement, and ends the statement
    // when a ";" closes the line outside literals and comments (not in a PL/SQL unit).
    void ScanLine(const std::string& Line, size_t I)
    {
        size_t from = I;
        size_t semicolon = std::string::npos; // a ";" with only blanks after it so far
        while (I < Line.size()) {
            char c = Line[I];
            size_t len = CharLength(Line, I);
            switch (FState) {
            case stLiteral:
                if (c == '\'')
                    FState = stPlain; // a doubled quote reopens at once
                break;
            case stQuoted:
                if (c == '"')
                    FState = stPlain;
                break;
            case stBlockComment:
                if (Line.compare(I, 2, "*/") == 0) {
                    FState = stPlain;
                    len = 2;
                }
                break;
            case stPlain:
                if (IsBlank(c))
                    break;
                semicolon = c == ';' ? I : std::string::npos;
                FOpenLine = FLine;
                if (c == '\'') {
                    FState = stLiteral;
                } else if (c == '"') {
                    FState = stQuoted;
                } else if (Line.compare(I, 2, "/*") == 0) {
                    FState = stBlockComment;
                    len = 2;
                } else if (Line.compare(I, 2, "--") == 0) {
                    I = Line.size();
                    continue;
                } else if (IsWordChar(static_cast<unsigned char>(c))) {
                    size_t end = I;
                    while (end < Line.size() && IsWordChar(static_cast<unsigned char>(Line[end])))
                        end += CharLength(Line, end);
                    if (FCollecting && FWords.size() < 4)
                        FWords.push_back(Line.substr(I, end - I));
                    len = end - I;
                } else {
                    FCollecting = false;
                }
                break;
            }
            if (FState != stPlain)
                semicolon = std::string::npos;
            I += len;
        }
        if (semicolon != std::string::npos && FState == stPlain && !IsUnit(FWords)) {
            Finish(FText + Line.substr(from, semicolon - from));
            return;
        }
        FText += Line.substr(from);
    }

    void Finish(const std::string& Text)
    {
        FItems.push_back({TScriptItem::skStatement, TrimRight(Text), FStart});
        FInStatement = false;
    }

    const std::string& FScript;
    std::vector<TScriptItem> FItems;
    TState FState = stPlain;
    bool FInStatement = false;
    bool FExit = false;
    size_t FStart = 0;
    size_t FCommentLine = 0;
    size_t FLine = 0;     // the line being scanned
    size_t FOpenLine = 0; // where the statement's last literal, quoted name or comment opened
    std::string FText;
    std::vector<std::string> FWords; // the statement's first words
    bool FCollecting = false;        // until something other than a word comes
};

std::string Trim(const std::string& S)
{
    size_t b = SkipBlanks(S, 0);
    return TrimRight(S.substr(b));
}

} // namespace

std::vector<TScriptItem> SplitScript(const std::string& Script)
{
    return TSplitter(Script).Run();
}

namespace {

// The first Separator from From that is neither inside double quotes nor the trail byte of a
// double-byte character ("@" is one), or npos.
size_t FindUnquoted(const std::string& Text, size_t From, char Separator)
{
    bool quoted = false;
    for (size_t i = From; i < Text.size(); i += CharLength(Text, i)) {
        if (Text[i] == '"')
            quoted = !quoted;
        else if (!quoted && Text[i] == Separator)
            return i;
    }
    return std::string::npos;
}

} // namespace

bool SplitLogin(const std::string& Text, TLogin& Login)
{
    size_t slash = FindUnquoted(Text, 0, '/');
    if (slash == std::string::npos)
        return false;
    size_t at = FindUnquoted(Text, slash + 1, '@');
    Login.User = Trim(Text.substr(0, slash));
    Login.Password = Trim(Text.substr(slash + 1, at == std::string::npos ? std::string::npos
                                                                          : at - slash - 1));
    // As in SQL*Plus, quotes let a password hold "@" or "/"; the user keeps his, which the
    // server reads as a case-sensitive name.
    if (Login.Password.size() >= 2 && Login.Password.front() == '"' && Login.Password.back() == '"')
        Login.Password = Login.Password.substr(1, Login.Password.size() - 2);
    Login.Alias = at == std::string::npos ? std::string() : Trim(Text.substr(at + 1));
    return !Login.User.empty() && !Login.Password.empty() &&
           (at == std::string::npos || !Login.Alias.empty());
}

} // namespace Standin
