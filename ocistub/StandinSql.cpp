// Names, tokens, statement types and errors of the stand-in server's SQL.
#include "StandinSql.h"

#include "StandinEngine.h"

#include "sqlite3.h"

#include <cstdlib>
#include <cstring>

namespace Standin {

// FWhat is built from the member Args, since AArgs has already been moved from at that point. This
// relies on Args being declared before FWhat, as members are initialized in declaration order.
EOra::EOra(sb4 ACode, std::vector<std::string> AArgs, size_t AOffset)
    : Code(ACode), Args(std::move(AArgs)), Offset(AOffset), FWhat(OraMessage(ACode, Args))
{
}

// Packs a code and its arguments into one string that can travel as a plain error message, with a
// \x01 before each argument: code 1 with argument "A" gives "ORA-00001", \x01, "A". OraErrorFrom
// takes it apart again, so an argument holding \x01 itself would come back as two.
std::string OraErrorText(sb4 Code, const std::vector<std::string>& Args)
{
    char head[16];
    snprintf(head, sizeof head, "ORA-%05d", static_cast<int>(Code));
    std::string text = head;
    for (const std::string& a : Args) {
        text += '\x01';
        text += a;
    }
    return text;
}

// The reverse of OraErrorText. Error is assigned only on success, so a caller can fill in a
// fallback first and let this replace it.
bool OraErrorFrom(const char* Message, EOra& Error)
{
    if (!Message || strncmp(Message, "ORA-", 4) != 0)
        return false;
    const char* p = Message + 4;
    int code = 0;
    int digits = 0;
    for (; *p >= '0' && *p <= '9'; ++p, ++digits)
        code = code * 10 + (*p - '0');
    // Exactly five digits and then the end or a separator: a text such as "ORA-00942: no table" is
    // refused and stays an ordinary message.
    if (digits != 5 || (*p != '\0' && *p != '\x01'))
        return false;
    std::vector<std::string> args;
    // p stands on a separator at each pass, and an argument runs to the next one or to the end.
    // Two separators in a row give an empty argument, so empty arguments survive the round trip.
    while (*p == '\x01') {
        const char* end = strchr(p + 1, '\x01');
        if (!end)
            end = p + strlen(p);
        args.emplace_back(p + 1, end);
        p = end;
    }
    // The text carries no offset, so the one already in Error is kept.
    Error = EOra(code, std::move(args), Error.Offset);
    return true;
}

// A unique index of the stand-in's is named, as SqliteName writes it, by the server's message
// for a duplicate key; SQLite's error gives that name, its quotes doubled.
static bool UniqueIndexError(const char* Message, EOra& Error)
{
    // The prefix includes the opening quote of the index name, so the scan below starts on the
    // name's first character.
    static const char kPrefix[] = "UNIQUE constraint failed: index '";
    if (strncmp(Message, kPrefix, sizeof kPrefix - 1) != 0)
        return false;
    std::string text;
    for (const char* p = Message + sizeof kPrefix - 1; *p; ++p) {
        // Within the name a doubled ' stands for one, and a single ' closes it. A '"' before a
        // capital is SqliteName's mark for a lower-case letter: "A becomes a again. What results
        // must read as OraErrorText writes it.
        if (*p == '\'') {
            if (p[1] != '\'')
                break;
            ++p;
        } else if (*p == '"' && p[1] >= 'A' && p[1] <= 'Z') {
            text += static_cast<char>(*++p - 'A' + 'a');
            continue;
        }
        text += *p;
    }
    return OraErrorFrom(text.c_str(), Error);
}

// Picks the error for the connection's last failure: locks first, then statements too complex for
// SQLite's parser, then messages that carry a server error, and 600 with SQLite's own text for the
// rest. It must run before another call on Db replaces the error state.
EOra SqliteError(sqlite3* Db, size_t Offset)
{
    if (Db) {
        // Another connection's lock outlived the busy wait: the server's answer to a lock it
        // waited for in vain.
        int code = sqlite3_errcode(Db);
        if (code == SQLITE_BUSY || code == SQLITE_LOCKED)
            return EOra(54, {}, Offset);
        const char* message = sqlite3_errmsg(Db);
        if (strncmp(message, "Expression tree is too large", 28) == 0 ||
            strcmp(message, "parser stack overflow") == 0)
            return EOra(3001, {}, Offset);
    }
    EOra error(600, {"standin", Db ? sqlite3_errmsg(Db) : "no connection"}, Offset);
    // Both readers leave the 600 error as it is when the message is not theirs. A unique index
    // message starts with SQLite's prefix and not with "ORA-", so it needs its own reader first.
    if (Db && !UniqueIndexError(sqlite3_errmsg(Db), error))
        OraErrorFrom(sqlite3_errmsg(Db), error);
    error.Offset = Offset;
    return error;
}

// --- Names

size_t SjisCharLength(const std::string& S, size_t Index)
{
    // A lead byte that ends the string counts as one byte, so a loop stepping by this length
    // cannot pass the end.
    return Index + 1 < S.size() && IsSjisLead(static_cast<unsigned char>(S[Index])) ? 2 : 1;
}

std::string UpperName(const std::string& Name)
{
    std::string r = Name;
    for (size_t i = 0; i < r.size();) {
        size_t n = SjisCharLength(r, i);
        // The trail byte of a double-byte character can have the value of a letter from a to z;
        // changing it would turn the character into another one.
        if (n == 1 && r[i] >= 'a' && r[i] <= 'z')
            r[i] = static_cast<char>(r[i] - 'a' + 'A');
        i += n;
    }
    return r;
}

// A quoted name keeps its case and loses its quotes, and a bare one is upper-cased: "Emp" in
// quotes gives Emp, emp without them gives EMP. The size test keeps a lone '"' from being taken
// for both quotes.
std::string NormalName(const std::string& Name)
{
    if (Name.size() >= 2 && Name.front() == '"' && Name.back() == '"')
        return Name.substr(1, Name.size() - 2);
    return UpperName(Name);
}

// ASCII letters compare without regard to case. UpperName never changes the length, so the size
// test only spares the copies.
bool SamePassword(const std::string& A, const std::string& B)
{
    return A.size() == B.size() && UpperName(A) == UpperName(B);
}

// Drops the first and last byte without looking at them, so the argument must be in its quotes.
// Inside, a doubled '"' becomes one: "a""b" gives a"b.
std::string Unquoted(const std::string& Quoted)
{
    std::string r;
    for (size_t i = 1; i + 1 < Quoted.size(); ++i) {
        r += Quoted[i];
        if (Quoted[i] == '"')
            ++i;
    }
    return r;
}

// AB becomes "AB" and Ab becomes "A""B", so two names differing only in case stay apart although
// SQLite ignores case. UniqueIndexError undoes this and must change along with it.
std::string SqliteName(const std::string& OracleName)
{
    // An Oracle name never holds '"', so '"' before an upper-cased letter marks a lower-case
    // one: what reaches SQLite has no lower-case ASCII left to fold.
    std::string r = "\"";
    // Byte by byte, not by character: SQLite folds a trail byte with a letter's value too, so it
    // needs the same mark.
    for (char c : OracleName) {
        if (c >= 'a' && c <= 'z')
            r += "\"\"" + std::string(1, static_cast<char>(c - 'a' + 'A'));
        else if (c == '"')
            r += "\"\"";
        else
            r += c;
    }
    return r + '"';
}

std::string SqliteLiteral(const std::string& S)
{
    std::string r = "'";
    for (char c : S) {
        r += c;
        if (c == '\'')
            r += '\'';
    }
    return r + '\'';
}

// --- Tokens

bool TToken::Is(const char* Word) const
{
    // Names are upper-cased by Tokenize, so Word must be in upper case. A quoted name has a kind
    // of its own and never matches, even when it spells a keyword.
    return (Kind == tkName || Kind == tkOperator) && Text == Word;
}

namespace {

bool IsNameStart(unsigned char C)
{
    return (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z') || C >= 0x80;
}

bool IsNamePart(unsigned char C)
{
    return IsNameStart(C) || (C >= '0' && C <= '9') || C == '_' || C == '$' || C == '#';
}

bool IsDigit(char C) { return C >= '0' && C <= '9'; }

// Skips blanks and comments from I; false when a comment is not closed (the caller reports it
// as the server does, at the text's end).
size_t SkipSpace(const std::string& T, size_t I)
{
    for (;;) {
        while (I < T.size() && (T[I] == ' ' || T[I] == '\t' || T[I] == '\r' || T[I] == '\n' ||
                                T[I] == '\f' || T[I] == '\v'))
            ++I;
        if (T.compare(I, 2, "--") == 0) {
            while (I < T.size() && T[I] != '\n')
                I += SjisCharLength(T, I);
        } else if (T.compare(I, 2, "/*") == 0) {
            size_t end = I + 2;
            while (end < T.size() && T.compare(end, 2, "*/") != 0)
                end += SjisCharLength(T, end);
            I = end < T.size() ? end + 2 : T.size();
        } else
            return I;
    }
}

// A name from I (unquoted): its bytes, character by character.
size_t NameEnd(const std::string& T, size_t I)
{
    // Stepping by character keeps a trail byte from being tested by itself; many, such as the one
    // equal to "@", are not name characters.
    while (I < T.size() && IsNamePart(static_cast<unsigned char>(T[I])))
        I += SjisCharLength(T, I);
    return I;
}

void CheckNameLength(const std::string& Name, size_t Offset)
{
    if (Name.empty())
        throw EOra(1741, {}, Offset);
    // The limit counts bytes, so a name holds at most 15 double-byte characters.
    if (Name.size() > 30)
        throw EOra(972, {}, Offset);
}

} // namespace

// The list always ends with one tkEnd token at the text's end, so front() is valid and a caller
// may look one past any other token. Offset and Length cover the source as written, quotes
// included, while Text holds the value without them.
std::vector<TToken> Tokenize(const std::string& T)
{
    std::vector<TToken> tokens;
    size_t i = 0;
    for (;;) {
        i = SkipSpace(T, i);
        TToken tok;
        tok.Offset = i;
        if (i >= T.size()) {
            tok.Kind = tkEnd;
            tokens.push_back(tok);
            return tokens;
        }
        unsigned char c = static_cast<unsigned char>(T[i]);
        if (c == '\'') {
            tok.Kind = tkString;
            size_t j = i + 1;
            for (;;) {
                if (j >= T.size())
                    throw EOra(1756, {}, i);
                // SQLite ends a statement's text at a NUL, so the stand-in cannot take one.
                if (T[j] == '\0')
                    throw EOra(911, {}, j);
                if (T[j] == '\'') {
                    // A doubled quote is one quote of the value: 'it''s' gives it's. An unclosed
                    // literal is reported at its opening quote, not at the text's end.
                    if (j + 1 < T.size() && T[j + 1] == '\'') {
                        tok.Text += '\'';
                        j += 2;
                        continue;
                    }
                    ++j;
                    break;
                }
                size_t n = SjisCharLength(T, j);
                tok.Text.append(T, j, n);
                j += n;
            }
            i = j;
        } else if (c == '"') {
            tok.Kind = tkQuotedName;
            size_t j = i + 1;
            while (j < T.size() && T[j] != '"' && T[j] != '\0')
                j += SjisCharLength(T, j);
            if (j < T.size() && T[j] == '\0')
                throw EOra(911, {}, j);
            if (j >= T.size())
                throw EOra(1740, {}, i);
            tok.Text = T.substr(i + 1, j - i - 1);
            CheckNameLength(tok.Text, i);
            i = j + 1;
        } else if (IsDigit(static_cast<char>(c)) || (c == '.' && i + 1 < T.size() && IsDigit(T[i + 1]))) {
            tok.Kind = tkNumber;
            size_t j = i;
            while (j < T.size() && IsDigit(T[j]))
                ++j;
            // Digits followed by ".." end before the dots, so in 1..N the 1 is a number of its
            // own. For .5 the loop above takes nothing and the fraction is read here.
            if (j < T.size() && T[j] == '.' && T.compare(j, 2, "..") != 0) {
                ++j;
                while (j < T.size() && IsDigit(T[j]))
                    ++j;
            }
            if (j < T.size() && (T[j] == 'e' || T[j] == 'E')) {
                size_t k = j + 1;
                if (k < T.size() && (T[k] == '+' || T[k] == '-'))
                    ++k;
                // The exponent counts only when a digit follows: 1e+5 is one number, while 1em is
                // the number 1 and the name EM.
                if (k < T.size() && IsDigit(T[k])) {
                    j = k;
                    while (j < T.size() && IsDigit(T[j]))
                        ++j;
                }
            }
            tok.Text = T.substr(i, j - i);
            i = j;
        } else if (IsNameStart(c)) {
            tok.Kind = tkName;
            size_t j = NameEnd(T, i);
            tok.Text = UpperName(T.substr(i, j - i));
            CheckNameLength(tok.Text, i);
            i = j;
        } else if (c == ':' && T.compare(i, 2, ":=") != 0) {
            tok.Kind = tkPlaceholder;
            size_t j = i + 1;
            if (j < T.size() && T[j] == '"') {
                size_t k = j + 1;
                while (k < T.size() && T[k] != '"')
                    k += SjisCharLength(T, k);
                if (k >= T.size())
                    throw EOra(1740, {}, j);
                tok.Text = T.substr(j + 1, k - j - 1);
                // Quoted records that the name kept its case; the unquoted form below is
                // upper-cased.
                tok.Quoted = true;
                CheckNameLength(tok.Text, j);
                j = k + 1;
            } else if (j < T.size() && IsDigit(T[j])) {
                while (j < T.size() && IsDigit(T[j]))
                    ++j;
                tok.Text = T.substr(i + 1, j - i - 1);
            } else if (j < T.size() && IsNameStart(static_cast<unsigned char>(T[j]))) {
                size_t k = NameEnd(T, j);
                tok.Text = UpperName(T.substr(j, k - j));
                CheckNameLength(tok.Text, j);
                j = k;
            } else
                throw EOra(911, {}, i);
            i = j;
        } else {
            static const char* const kTwo[] = {"||", "<>", "!=", "^=", "<=", ">=", ":="};
            tok.Kind = tkOperator;
            // Pairs are tried before single characters, or <= would come out as < and =. A lone
            // "|", "!" or "^" is not in the single set and raises 911.
            for (const char* two : kTwo)
                if (T.compare(i, 2, two) == 0)
                    tok.Text = two;
            if (tok.Text.empty()) {
                // strchr also finds the terminating NUL, so a zero byte has to be refused
                // separately.
                if (c == 0 || !strchr("(),.+-*/=<>;@%", static_cast<char>(c)))
                    throw EOra(911, {}, i);
                tok.Text = std::string(1, static_cast<char>(c));
            }
            i += tok.Text.size();
        }
        tok.Length = i - tok.Offset;
        tokens.push_back(std::move(tok));
    }
}

// Looks at the first word only, without Tokenize, so it never throws on a text that is malformed
// further on.
ub2 StatementTypeOf(const std::string& Text)
{
    size_t i = SkipSpace(Text, 0);
    size_t j = i;
    while (j < Text.size() && ((Text[j] >= 'A' && Text[j] <= 'Z') || (Text[j] >= 'a' && Text[j] <= 'z')))
        ++j;
    // The letters must be the whole word: BEGIN_X or SELECT1 gives 0.
    if (j < Text.size() && IsNamePart(static_cast<unsigned char>(Text[j])))
        return 0;
    std::string word = UpperName(Text.substr(i, j - i));
    // The order is the result: a word's position plus one is OCI's statement type, from 1 for
    // SELECT to 9 for DECLARE.
    static const char* const kWords[] = {"SELECT", "UPDATE", "DELETE", "INSERT", "CREATE",
                                         "DROP",   "ALTER",  "BEGIN",  "DECLARE"};
    for (ub2 k = 0; k < 9; ++k)
        if (word == kWords[k])
            return static_cast<ub2>(k + 1);
    return 0;
}

// --- Dispatch

namespace {

// A string literal of SQL holds at most 4000 bytes. PL/SQL (a block, a stored unit's source)
// has a limit of its own, and its literals are not checked here.
constexpr size_t kMaxLiteral = 4000;

void CheckLiterals(const std::vector<TToken>& Tokens)
{
    for (const TToken& t : Tokens)
        if (t.Kind == tkString && t.Text.size() > kMaxLiteral)
            throw EOra(1704, {}, t.Offset);
}

// CREATE [OR REPLACE] PROCEDURE, FUNCTION, PACKAGE [BODY], TRIGGER or TYPE: PL/SQL source.
bool CreatesPlsqlUnit(const std::vector<TToken>& Tokens)
{
    // Starts after CREATE. The indexing stays inside the list because tkEnd matches no word: a
    // token is looked at only after the one before it has matched.
    size_t i = 1;
    if (Tokens[i].Is("OR") && Tokens[i + 1].Is("REPLACE"))
        i += 2;
    const TToken& kind = Tokens[i];
    return kind.Is("PROCEDURE") || kind.Is("FUNCTION") || kind.Is("PACKAGE") || kind.Is("TRIGGER") ||
           kind.Is("TYPE");
}

} // namespace

// Tokenizes the whole text first, so a lexical error anywhere comes before an unknown first word.
// The first token then chooses the compiler, which gets the same tokens.
std::unique_ptr<TSqlStatement> Compile(TSession& Session, const std::string& Text)
{
    std::vector<TToken> tokens = Tokenize(Text);
    const TToken& first = tokens.front();
    if (first.Kind == tkEnd)
        throw EOra(900, {}, first.Offset);
    if (first.Is("SELECT") || first.Is("INSERT") || first.Is("UPDATE") || first.Is("DELETE") ||
        first.Is("(")) {
        CheckLiterals(tokens);
        return CompileQueryOrDml(Session, Text, tokens);
    }
    if (first.Is("CREATE") || first.Is("DROP") || first.Is("GRANT") || first.Is("COMMENT") ||
        first.Is("ALTER") || first.Is("TRUNCATE") || first.Is("REVOKE")) {
        // Only SQL literals have the limit, so the source of a stored unit skips the check, as a
        // BEGIN block does below.
        if (!(first.Is("CREATE") && CreatesPlsqlUnit(tokens)))
            CheckLiterals(tokens);
        return CompileDdl(Session, Text, tokens);
    }
    if (first.Is("SAVEPOINT") || first.Is("ROLLBACK") || first.Is("COMMIT") ||
        (first.Is("SET") && tokens[1].Is("TRANSACTION")))
        return CompileTransactionControl(Session, tokens);
    if (first.Is("BEGIN"))
        return CompileBlock(Session, Text, tokens);
    // StatementTypeOf knows DECLARE, but such a block is refused here with 3001 rather than with
    // the 900 of an unknown word.
    if (first.Is("DECLARE"))
        throw EOra(3001, {}, first.Offset);
    throw EOra(900, {}, first.Offset);
}

} // namespace Standin
