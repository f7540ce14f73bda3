// The argument rows of stored units, read from their declarations. Units are never compiled,
// so this reads only the headers: a package's PROCEDURE and FUNCTION declarations, or a
// stand-alone unit's own header; bodies and other declarations are skipped.
#include "StandinDdl.h"

#include <cctype>
#include <map>

namespace Standin {
namespace {

// One lexical unit of a declaration. Text alone cannot tell a word from punctuation, so Name keeps
// them apart: it is true for plain words, numbers and quoted identifiers, false for punctuation
// and the "'" left by a literal.
struct TWord
{
    std::string Text; // upper-cased unless quoted; punctuation as itself
    bool Name = false;
};

bool IsWordByte(unsigned char C)
{
    // Bytes from 0x80 up count as word bytes, so names in a multi-byte character set are not cut
    // at their first non-ASCII byte. The parameter is unsigned because isalnum is undefined for
    // negative values other than EOF.
    return std::isalnum(C) || C == '_' || C == '$' || C == '#' || C >= 0x80;
}

// Words and punctuation, without blanks, comments and literals (which declarations only hold
// in default values, which are skipped anyway).
std::vector<TWord> Scan(const std::string& Text)
{
    std::vector<TWord> words;
    size_t i = 0, n = Text.size();
    while (i < n) {
        unsigned char c = static_cast<unsigned char>(Text[i]);
        if (std::isspace(c)) {
            ++i;
        } else if (c == '-' && i + 1 < n && Text[i + 1] == '-') {
            while (i < n && Text[i] != '\n')
                ++i;
        } else if (c == '/' && i + 1 < n && Text[i + 1] == '*') {
            size_t end = Text.find("*/", i + 2);
            // An unterminated comment swallows the rest of the text.
            i = end == std::string::npos ? n : end + 2;
        } else if (c == '\'') {
            // A doubled quote stays inside the literal: in 'it''s' the first inner quote is
            // followed by another, so both are passed and the scan ends only at the last one.
            for (++i; i < n; ++i)
                if (Text[i] == '\'') {
                    if (i + 1 < n && Text[i + 1] == '\'')
                        ++i;
                    else
                        break;
                }
            ++i;
            // The literal shrinks to one mark, so a comma or parenthesis inside it cannot disturb
            // the depth counting in Header and SkipTo.
            words.push_back({"'", false});
        } else if (c == '"') {
            size_t end = Text.find('"', i + 1);
            if (end == std::string::npos)
                end = n;
            // Quoted names keep their case and lose their quotes.
            words.push_back({Text.substr(i + 1, end - i - 1), true});
            i = end + 1;
        } else if (IsWordByte(c)) {
            size_t start = i;
            // A Shift-JIS trail byte can have the value of an ASCII punctuation character, so lead
            // and trail are stepped over together. The bound check keeps a lone lead byte at the
            // end from moving i past the text.
            while (i < n && IsWordByte(static_cast<unsigned char>(Text[i])))
                i += IsSjisLead(static_cast<unsigned char>(Text[i])) && i + 1 < n ? 2 : 1;
            words.push_back({UpperName(Text.substr(start, i - start)), true});
        } else if (c == ':' && i + 1 < n && Text[i + 1] == '=') {
            // This has to be one word, because Header compares against ":=" to find where a type
            // ends and its default begins.
            words.push_back({":=", false});
            i += 2;
        } else {
            words.push_back({std::string(1, static_cast<char>(c)), false});
            ++i;
        }
    }
    return words;
}

// The server's DATA_TYPE for a declared type.
std::string DataTypeOf(const std::vector<TWord>& Type)
{
    if (Type.empty())
        return "UNDEFINED";
    // The "%" can stand at any depth of a qualified name, as in OWNER.EMP%ROWTYPE, so all words
    // are searched. Stopping one short of the end keeps Type[i + 1] valid.
    for (size_t i = 0; i + 1 < Type.size(); ++i)
        if (Type[i].Text == "%")
            return Type[i + 1].Text == "ROWTYPE" ? "PL/SQL RECORD" : "UNDEFINED";
    // From here the first word decides: VARCHAR2(10) gives VARCHAR2 and DOUBLE PRECISION gives
    // FLOAT. LONG RAW needs its second word and must be tested before the table, which would
    // answer LONG.
    const std::string& t = Type[0].Text;
    if (t == "LONG" && Type.size() > 1 && Type[1].Text == "RAW")
        return "LONG RAW";
    static const std::map<std::string, std::string> kTypes = {
        {"VARCHAR2", "VARCHAR2"}, {"VARCHAR", "VARCHAR2"}, {"STRING", "VARCHAR2"},
        {"NVARCHAR2", "NVARCHAR2"}, {"CHAR", "CHAR"}, {"CHARACTER", "CHAR"}, {"NCHAR", "NCHAR"},
        {"NUMBER", "NUMBER"}, {"INTEGER", "NUMBER"}, {"INT", "NUMBER"}, {"SMALLINT", "NUMBER"},
        {"DECIMAL", "NUMBER"}, {"DEC", "NUMBER"}, {"NUMERIC", "NUMBER"}, {"REAL", "FLOAT"},
        {"FLOAT", "FLOAT"}, {"DOUBLE", "FLOAT"}, {"BINARY_INTEGER", "BINARY_INTEGER"},
        {"PLS_INTEGER", "PL/SQL PLS INTEGER"}, {"NATURAL", "BINARY_INTEGER"},
        {"NATURALN", "BINARY_INTEGER"}, {"POSITIVE", "BINARY_INTEGER"}, {"POSITIVEN", "BINARY_INTEGER"},
        {"SIGNTYPE", "BINARY_INTEGER"}, {"BOOLEAN", "PL/SQL BOOLEAN"}, {"DATE", "DATE"},
        {"LONG", "LONG"}, {"RAW", "RAW"}, {"CLOB", "CLOB"}, {"NCLOB", "NCLOB"}, {"BLOB", "BLOB"},
        {"BFILE", "BINARY FILE LOB"}, {"ROWID", "ROWID"}, {"UROWID", "UROWID"}};
    auto found = kTypes.find(t);
    return found == kTypes.end() ? "UNDEFINED" : found->second;
}

// A forward-only cursor over the scanned words. Nothing changes Words after construction, so a
// reference from Peek stays valid while P advances.
class TReader
{
public:
    explicit TReader(std::vector<TWord> AWords) : Words(std::move(AWords)) {}

    bool AtEnd() const { return P >= Words.size(); }
    const std::string& Peek(size_t K = 0) const
    {
        // Past the end Peek yields an empty string, which equals no keyword or punctuation, so
        // callers can compare without a bounds check.
        static const std::string none;
        return P + K < Words.size() ? Words[P + K].Text : none;
    }
    bool PeekIsName() const { return P < Words.size() && Words[P].Name; }
    std::string Take() { return AtEnd() ? std::string() : Words[P++].Text; }
    // Consumes the word only on a match, which lets Header try optional keywords in turn.
    bool Accept(const char* W)
    {
        if (AtEnd() || !Words[P].Name || Words[P].Text != W)
            return false;
        ++P;
        return true;
    }

    // The name after PROCEDURE or FUNCTION; [owner.]name keeps the name.
    std::string UnitName()
    {
        std::string name = Take();
        if (Peek() == "." ) {
            Take();
            name = Take();
        }
        return name;
    }

    // "(" arguments ")" [RETURN type]: the rows of one subprogram, without its name.
    std::vector<TDeclaredArgument> Header(bool IsFunction)
    {
        std::vector<TDeclaredArgument> rows;
        // The return value takes row 0 before the arguments are read; its type is filled in once
        // RETURN is reached.
        if (IsFunction)
            rows.push_back({"", "", "", 0, 0, "", "OUT"});
        if (Peek() == "(") {
            Take();
            while (!AtEnd() && Peek() != ")") {
                TDeclaredArgument a;
                a.ArgumentName = Take();
                a.InOut = "IN";
                if (Accept("IN"))
                    a.InOut = Accept("OUT") ? "IN/OUT" : "IN";
                else if (Accept("OUT"))
                    a.InOut = "OUT";
                Accept("NOCOPY");
                std::vector<TWord> type;
                int depth = 0;
                while (!AtEnd()) {
                    const std::string& w = Peek();
                    // Only depth 0 ends the type: in NUMBER(10,2) the comma and ")" belong to the
                    // type, while the next ")" closes the argument list.
                    if (depth == 0 && (w == "," || w == ")" || w == ":=" || w == "DEFAULT"))
                        break;
                    if (w == "(")
                        ++depth;
                    else if (w == ")")
                        --depth;
                    type.push_back(Words[P++]);
                }
                // Does nothing if the type already ended at "," or ")". Otherwise it passes the
                // default, so := F(1, 2) does not split into two arguments.
                SkipTo(",", ")");
                if (Peek() == ",")
                    Take();
                a.DataType = DataTypeOf(type);
                // The first argument gets position 1 either way: a function already holds its
                // return row (1 + 0), a procedure holds none (0 + 1).
                a.Position = static_cast<int>(rows.size()) + (IsFunction ? 0 : 1);
                rows.push_back(a);
            }
            Take();
        }
        if (IsFunction && Accept("RETURN")) {
            std::vector<TWord> type;
            // A package declaration ends at ";", a stand-alone unit's header at IS or AS.
            while (!AtEnd() && Peek() != ";" && Peek() != "IS" && Peek() != "AS" &&
                   Peek() != "PIPELINED" && Peek() != "DETERMINISTIC" && Peek() != "PARALLEL_ENABLE")
                type.push_back(Words[P++]);
            rows[0].DataType = DataTypeOf(type);
        }
        // A procedure without arguments still yields one row, outside the numbering below.
        // DeclaredArguments relies on this when it calls front() on each unit.
        if (rows.empty())
            rows.push_back({"", "", "", 1, 0, "", "IN"});
        else
            for (size_t i = 0; i < rows.size(); ++i)
                rows[i].Sequence = static_cast<int>(i + 1);
        return rows;
    }

    // Skips a default value up to the "," or ")" that ends it at depth 0.
    void SkipTo(const char* A, const char* B)
    {
        int depth = 0;
        while (!AtEnd()) {
            const std::string& w = Peek();
            // The ending word is left unread for the caller.
            if (depth == 0 && (w == A || w == B))
                return;
            if (w == "(")
                ++depth;
            else if (w == ")")
                --depth;
            ++P;
        }
    }

    std::vector<TWord> Words;
    size_t P = 0;
};

} // namespace

// Text must begin with the unit's own keyword, since the first word is taken as PROCEDURE,
// FUNCTION or PACKAGE. Any other Type returns no rows.
std::vector<TDeclaredArgument> DeclaredArguments(const std::string& Type, const std::string& Text)
{
    TReader r(Scan(Text));
    std::vector<std::vector<TDeclaredArgument>> units;
    if (Type == "PROCEDURE" || Type == "FUNCTION") {
        bool function = r.Take() == "FUNCTION";
        std::string name = r.UnitName();
        units.push_back(r.Header(function));
        for (auto& a : units.back())
            a.ObjectName = name;
    } else if (Type == "PACKAGE") {
        r.Take();
        r.UnitName();
        // Only declarations at the package's own level: a record type's "(" ... ")" is skipped.
        int depth = 0;
        while (!r.AtEnd()) {
            const std::string& w = r.Peek();
            if (w == "(") {
                ++depth;
                r.Take();
            } else if (w == ")") {
                --depth;
                r.Take();
            } else if (depth == 0 && r.PeekIsName() && (w == "PROCEDURE" || w == "FUNCTION")) {
                bool function = r.Take() == "FUNCTION";
                std::string name = r.UnitName();
                units.push_back(r.Header(function));
                for (auto& a : units.back())
                    a.ObjectName = name;
            } else {
                // This also passes what Header leaves behind, such as ";" or DETERMINISTIC.
                r.Take();
            }
        }
        // Counting comes first so that the first of several namesakes is numbered too: for A, B, A
        // the two A units get "1" and "2" and B keeps an empty Overload.
        std::map<std::string, int> count, seen;
        for (const auto& u : units)
            ++count[u.front().ObjectName];
        for (auto& u : units)
            if (count[u.front().ObjectName] > 1) {
                std::string overload = std::to_string(++seen[u.front().ObjectName]);
                for (auto& a : u)
                    a.Overload = overload;
            }
    }
    std::vector<TDeclaredArgument> rows;
    for (const auto& u : units)
        rows.insert(rows.end(), u.begin(), u.end());
    return rows;
}

} // namespace Standin
