// The SQL preprocessor: one pass over a query's text that finds its parameters, expands its
// macros and notes the updating table and where ORDER BY begins.
#include "oracle/OciLibQuery.h"

#include "framework/SysUtils.h"

namespace {

// What ends a table name.
bool IsSeparator(char C)
{
    return C == '\t' || C == ' ' || C == ',' || C == '\n' || C == '\r';
}

bool IsBlank(char C)
{
    return C == '\t' || C == ' ' || C == '\n' || C == '\r';
}

// What may stand before ORDER or FROM for them to be words of their own.
bool IsWordStart(char C)
{
    return IsBlank(C) || C == '"' || C == '\'' || C == ')' || C == '*' || C == '/';
}

bool IsNameByte(unsigned char C)
{
    return C == '#' || C == '$' || (C >= '0' && C <= '9') || (C >= 'A' && C <= 'Z') || C == '_' ||
           (C >= 'a' && C <= 'z') || C >= 0xC0;
}

// Word, in lower case, stands at Index of S in any case.
bool WordAt(const std::string& S, size_t Index, const char* Word)
{
    for (; *Word; ++Word, ++Index)
        if (Index >= S.size() || (S[Index] | 0x20) != *Word)
            return false;
    return true;
}

} // namespace

TOCIPreprocessed PreprocessSQL(const std::string& Text, TOciParams* Params, TOCIMacros* Macros,
                               TOCIMacros* ExistingMacros, bool ByName, bool CreateMacros,
                               bool CreateParams, char MacroChar, bool Designing)
{
    TOCIPreprocessed result;
    const size_t n = Text.size();
    // The processed text grows as the text is read, so a byte read next lands at out.size().
    std::string& out = result.Text;
    out.reserve(n);
    size_t i = 0;
    auto copyTo = [&](size_t End) {
        for (; i < End && i < n; ++i)
            out += Text[i] == '\r' ? ' ' : Text[i];
    };

    bool blockComment = false, lineComment = false, literal = false, quoted = false;
    int depth = 0;
    // Positions in the processed text; an end before the start is an empty name.
    ptrdiff_t tableStart = -1, tableEnd = -1;
    char tableFirst = 0;
    auto tableOpen = [&] { return tableStart >= 0 && tableEnd < 0; };

    while (i < n) {
        const char c = Text[i];
        const char next = i + 1 < n ? Text[i + 1] : '\0';
        const ptrdiff_t pos = static_cast<ptrdiff_t>(out.size());
        if (c == '\n' || c == '\r')
            lineComment = false;
        const bool outside = !blockComment && !lineComment && !literal && !quoted;

        if (IsSeparator(c)) {
            if (outside && depth == 0 && tableOpen())
                tableEnd = pos - 1;
            copyTo(i + 1);
        } else if (c == '"' && !blockComment && !lineComment && !literal) {
            quoted = !quoted;
            if (!quoted && tableFirst == '"' && tableOpen())
                tableEnd = pos;
            copyTo(i + 1);
        } else if (c == '\'' && !blockComment && !lineComment && !quoted) {
            literal = !literal;
            copyTo(i + 1);
        } else if (c == '*' && next == '/' && !lineComment && !literal && !quoted) {
            blockComment = false;
            copyTo(i + 2);
        } else if (c == '-' && next == '-' && !blockComment && !literal && !quoted) {
            lineComment = true;
            copyTo(i + 2);
        } else if (!outside) {
            copyTo(i + 1);
        } else if (c == '/' && next == '*') {
            blockComment = true;
            copyTo(i + 2);
        } else if (c == '(') {
            ++depth;
            copyTo(i + 1);
        } else if (c == ')') {
            if (--depth == 0 && tableFirst == '(' && tableOpen())
                tableEnd = pos;
            copyTo(i + 1);
        } else if (depth == 0 && result.OrderPos < 0 && i > 0 && IsWordStart(Text[i - 1]) &&
                   WordAt(Text, i, "order")) {
            const size_t at = i;
            copyTo(i + 5);
            if (i == n || IsBlank(Text[i])) {
                result.OrderPos = static_cast<int>(pos) + 1;
                result.SourceOrderPos = static_cast<int>(at) + 1;
            }
        } else if (depth == 0 && tableStart < 0 && i > 0 && IsWordStart(Text[i - 1]) &&
                   WordAt(Text, i, "from")) {
            copyTo(i + 4);
            if (i == n || IsBlank(Text[i]) || Text[i] == '"' || Text[i] == '(') {
                while (i < n && IsBlank(Text[i]))
                    copyTo(i + 1);
                tableStart = static_cast<ptrdiff_t>(out.size());
                tableFirst = i < n ? Text[i] : '\0';
            }
        } else if (c == ':' && next == '=') {
            copyTo(i + 2);
        } else if (c == ':' || c == MacroChar) {
            // The reference's name: up to the closing quote, or a run of name bytes that
            // never ends inside a double-byte character.
            size_t end = i + 1;
            std::string name;
            const bool quotedName = end < n && Text[end] == '"';
            if (quotedName) {
                const size_t close = Text.find('"', end + 1);
                name = Text.substr(end + 1, (close == std::string::npos ? n : close) - end - 1);
                end = close == std::string::npos ? n : close + 1;
            } else {
                while (end < n && IsNameByte(static_cast<unsigned char>(Text[end])))
                    end += CharLengthAt(Text, end);
                name = AnsiUpperCase(Text.substr(i + 1, end - i - 1));
            }
            if (c == ':') {
                if (Params && CreateParams && (!ByName || !Params->FindParam(name))) {
                    TOciParam* param = Params->Add();
                    param->SetName(name);
                    param->SetIsCaseSensitive(quotedName);
                    if (Designing)
                        param->SetOParamType(odIn);
                }
                copyTo(end);
            } else if (!Macros) {
                // No macros to expand: the reference stays as written.
                copyTo(end);
            } else {
                TOCIMacro* macro = Macros->FindMacro(name);
                if (!macro && CreateMacros) {
                    macro = Macros->Add();
                    macro->SetName(name);
                    macro->SetMacroType(mtString);
                }
                if (ExistingMacros && ExistingMacros != Macros)
                    macro = ExistingMacros->FindMacro(name);
                if (macro)
                    out += macro->SubstitutionText();
                i = end;
            }
        } else {
            copyTo(i + 1);
        }
    }

    if (tableOpen())
        tableEnd = static_cast<ptrdiff_t>(out.size()) - 1;
    if (tableStart >= 0 && tableEnd >= tableStart)
        result.TableName = out.substr(tableStart, tableEnd - tableStart + 1);
    return result;
}
