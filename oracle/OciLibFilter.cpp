// The expression parser: tokens, the grammar, scope and type checks, date phrases.
#include "oracle/OciLibFilter.h"

#include "oracle/OciLibDataSet.h"

#include <charconv>
#include <new>

namespace {

// The placeholder stands between quotes here because IllegalChar passes the bare character, while
// the messages filled by ErrorToken have none, since TokenName brings its own.
const char* const kMsgIllegalChar = "フィルタ式に不正な文字 '%s' が含まれています";
const char* const kMsgNameIncomplete = "項目名が不完全です";
const char* const kMsgStringIncomplete = "文字列定数が不完全です";
const char* const kMsgKeyword = "キーワードが間違っています";
const char* const kMsgLParenExpected = "'(' が必要なところに %s が現れました。";
const char* const kMsgEmptyInList = "IN 述語のリストは空にはできません";
const char* const kMsgCommaExpected = "')' または ',' が必要なところに %s が現れました。";
const char* const kMsgRParenExpected = "')' が必要な場所に%sがあります。";
// ParsePredicate also fills this one with a literal 'AND' when the bounds of a BETWEEN are not
// separated.
const char* const kMsgExprExpected = "式が必要な場所に %s があります";
const char* const kMsgNoArithmetic = "フィルター式中の数値演算はサポートされていません";
const char* const kMsgTypeMismatch = "式内の型不一致";
const char* const kMsgScopeMix = "集合型の値とレコードに依存する値とを混ぜる演算はできません";
const char* const kMsgNotEnded = "フィルター式が正しく終わっていません";
const char* const kMsgNotAggregate = "式は集合演算ではありません";
const char* const kMsgAggregateInFilter = "集合式はフィルター式中には許されません";
const char* const kMsgBadFilter = "フィルタ式の形式が正しくありません";
const char* const kMsgFieldNotFound = "項目 '%s' が見つかりません";
// Takes the place of a token or character name where the text has already ended.
const char* const kNothing = "何もありません";

// Deeper nesting than this is refused before the stack runs out.
constexpr int kMaxDepth = 256;
// Bytes of a string literal that are kept.
constexpr size_t kMaxLiteral = 256;
// Units of one date phrase («FIRST DAY OF NEXT MONTH OF PRIOR YEAR» has three). Each unit
// repeats the date built so far up to three times in the rewritten text.
constexpr size_t kMaxDateParts = 8;

// Bytes from 0xC0 up count as letters, as single bytes or as lead bytes. A name that begins with a
// lead byte below 0xC0 is no word and has to be written in double quotes or brackets.
bool IsWordStart(unsigned char C)
{
    return (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z') || C >= 0xC0;
}

// The dot belongs to a word, so a qualified name such as A.B is one token and reaches MakeField
// whole.
bool IsWordChar(unsigned char C)
{
    return IsWordStart(C) || C == '#' || C == '$' || C == '.' || C == '_' || (C >= '0' && C <= '9');
}

// The types of one family mix freely in arithmetic and in assignment. A bare NULL has type
// ftUnknown and belongs to no family, so using it as an arithmetic operand ends in a type
// mismatch.
bool IsNumeric(TFieldType T)
{
    switch (T) {
    case ftSmallint: case ftInteger: case ftWord: case ftFloat: case ftCurrency: case ftBCD:
    case ftLargeint: case ftAutoInc: case ftFMTBcd:
        return true;
    default:
        return false;
    }
}

bool IsString(TFieldType T)
{
    return T == ftString || T == ftFixedChar;
}

bool IsDate(TFieldType T)
{
    return T == ftDateTime || T == ftDate || T == ftTime || T == ftTimeStamp ||
           T == ftOraTimeStamp;
}

// ComparisonType lets these types stand only beside LIKE and NOT LIKE. IS NULL does not pass
// through that check and so accepts them too.
bool IsBlob(TFieldType T)
{
    return T == ftBlob || T == ftMemo || T == ftOraBlob || T == ftOraClob;
}

} // namespace

// --- Errors

void TOCIExpressionParser::Error(const char* Message)
{
    // Throws EDatabaseError, the type that ParseDatePhrase catches when it tries to read a count
    // and finds none.
    DatabaseError(Message);
}

// Cuts the token out of the text as it was written, from FTokenStart to FPos. A token made of
// several words, such as NOT IN, is therefore named with all its words and the blanks between
// them.
std::string TOCIExpressionParser::TokenName() const
{
    if (FTokenKind == tkEnd)
        return kNothing;
    return "'" + FText.substr(FTokenStart, FPos - FTokenStart) + "'";
}

void TOCIExpressionParser::ErrorToken(const char* Message)
{
    DatabaseError(Format(Message, TokenName().c_str()));
}

// Names the whole character at At, or nothing at the end of the text.
void TOCIExpressionParser::IllegalChar(size_t At)
{
    std::string name = At < FText.size() ? FText.substr(At, CharLengthAt(FText, At)) : kNothing;
    DatabaseError(Format(kMsgIllegalChar, name.c_str()));
}

// Called on entering parentheses, a list, function arguments or a signed factor, with Leave on the
// way out. The 257th open level is refused. An error skips the Leave calls, so ParseExpression
// starts again from 0 and ParseDatePhrase puts the old depth back after a failed count.
void TOCIExpressionParser::Enter()
{
    if (++FDepth > kMaxDepth)
        Error(kMsgBadFilter);
}

// --- Tokens

void TOCIExpressionParser::SkipBlanksAndComment()
{
    auto skipBlanks = [this] {
        // The range test holds whether char is signed or not: bytes from 0x80 up are either
        // negative or above 32. A zero byte is not a blank.
        while (FPos < FText.size() && FText[FPos] >= 1 && FText[FPos] <= 32)
            ++FPos;
    };
    skipBlanks();
    // One comment at most is passed between two tokens. A block comment ends at its first star,
    // which must have the slash right behind it; any other star inside it is reported as an
    // illegal character.
    if (Peek(FPos) == '/' && Peek(FPos + 1) == '*') {
        size_t star = FText.find('*', FPos + 2);
        if (star == std::string::npos)
            IllegalChar(FText.size());
        if (Peek(star + 1) != '/')
            IllegalChar(star);
        FPos = star + 2;
    } else if (Peek(FPos) == '-' && Peek(FPos + 1) == '-') {
        // Stops on the line end itself and leaves it to the second skipBlanks. A comment on the
        // last line runs to the end of the text.
        size_t eol = FText.find_first_of("\r\n", FPos);
        FPos = eol == std::string::npos ? FText.size() : eol;
    }
    skipBlanks();
}

// Tells a binary sign from the sign of a number by the kind of the token before it. In «A -1» the
// word A comes first, so the minus is an operator; in «A = -1» the sign follows a comparison and
// «-1» becomes one number token.
bool TOCIExpressionParser::AfterOperand() const
{
    switch (FPrevKind) {
    case tkWord: case tkName: case tkString: case tkNumber: case tkRParen: case tkNodeRef:
    case tkNull: case tkUnit:
        return true;
    default:
        return false;
    }
}

void TOCIExpressionParser::NextToken()
{
    // Must be saved before the new token is read, as AfterOperand needs it during that read.
    // Callers that start on a new text set FTokenKind to tkEnd first, so that a leading sign is
    // taken as unary.
    FPrevKind = FTokenKind;
    NextTokenRaw();
}

// Reads an optional sign, blanks after it, and a run of digits and dots: «- 5» gives -5. An
// exponent is not part of the run, so in 1E5 the number ends before the E.
void TOCIExpressionParser::ReadNumber()
{
    bool negative = false;
    if (FText[FPos] == '-' || FText[FPos] == '+') {
        negative = FText[FPos] == '-';
        ++FPos;
        while (FPos < FText.size() && FText[FPos] >= 1 && FText[FPos] <= 32)
            ++FPos;
    }
    size_t start = FPos;
    while (FPos < FText.size() && (FText[FPos] == '.' || (FText[FPos] >= '0' && FText[FPos] <= '9')))
        ++FPos;
    if (start == FPos) {
        // A sign before something that is no number: the unary minus of a factor.
        FPos = start;
        FTokenKind = negative ? tkMinus : tkPlus;
        // Tells ParseFactor that this sign has no left operand. FPos already stands behind the
        // sign and its blanks, at the operand.
        FUnary = true;
        return;
    }
    double value = 0;
    auto res = std::from_chars(FText.data() + start, FText.data() + FPos, value);
    // The whole run must convert. For 1.2.3 the conversion stops at the second dot, and the error
    // then names 1.2.3 without its sign because FTokenStart is moved to the digits.
    if (res.ec != std::errc() || res.ptr != FText.data() + FPos) {
        FTokenStart = start;
        ErrorToken(kMsgExprExpected);
    }
    FNumber = negative ? -value : value;
    FTokenKind = tkNumber;
}

void TOCIExpressionParser::NextTokenRaw()
{
    SkipBlanksAndComment();
    FTokenStart = FPos;
    // These fields describe the current token alone. FCompareOp, FWhich, FUnit and FNodeRef are
    // not cleared: they mean something only while FTokenKind is of the matching kind, and a later
    // token may overwrite them.
    FToken.clear();
    FTokenUpper.clear();
    FNumber = 0;
    FUnary = false;
    if (FPos >= FText.size()) {
        FTokenKind = tkEnd;
        return;
    }
    const unsigned char c = static_cast<unsigned char>(FText[FPos]);
    const char next = Peek(FPos + 1);
    auto single = [this](TTokenKind Kind, size_t Length = 1) {
        FTokenKind = Kind;
        FPos += Length;
    };
    switch (c) {
    case '(': return single(tkLParen);
    case ')': return single(tkRParen);
    case ',': return single(tkComma);
    case '*': return single(tkStar);
    case '/': return single(tkSlash);
    // The comparison kinds carry their operator in FCompareOp, so ParsePredicate can handle
    // symbols and comparison words in one branch.
    case '=': FCompareOp = eoEQ; return single(tkEQ);
    case '<':
        if (next == '=') { FCompareOp = eoLE; return single(tkLE, 2); }
        if (next == '>') { FCompareOp = eoNE; return single(tkNE, 2); }
        FCompareOp = eoLT;
        return single(tkLT);
    case '>':
        if (next == '=') { FCompareOp = eoGE; return single(tkGE, 2); }
        FCompareOp = eoGT;
        return single(tkGT);
    case '!':
    case '^':
        if (next == '=') { FCompareOp = eoNE; return single(tkNE, 2); }
        // The character after the sign is named, since that is where '=' was expected. IllegalChar
        // throws, so control does not run on into the next case.
        IllegalChar(FPos + 1);
    case '|':
        if (next == '|')
            return single(tkConcat, 2);
        IllegalChar(FPos + 1);
    case '@': {
        // Node references exist only in the text a date phrase is rewritten to.
        if (!FInRewritten || next != '@')
            IllegalChar(FPos);
        // At most nine digits are taken, which keeps the index within an int. The range check then
        // refuses a number that no node of this expression has.
        size_t i = FPos + 2, start = i;
        size_t index = 0;
        while (i < FText.size() && FText[i] >= '0' && FText[i] <= '9' && i - start < 9)
            index = index * 10 + static_cast<size_t>(FText[i++] - '0');
        if (i == start || index >= static_cast<size_t>(FExpr->NodeCount()))
            IllegalChar(FPos);
        FNodeRef = FExpr->Nodes(static_cast<int>(index));
        FPos = i;
        FTokenKind = tkNodeRef;
        return;
    }
    case '"':
    case '[': {
        // The search moves by whole characters, so the second byte of a double-byte character
        // cannot end the name even if it equals the closing sign. The name has no escape for that
        // sign. Its kind is tkName, so a field called like a keyword or function can be reached
        // this way.
        const char close = c == '"' ? '"' : ']';
        size_t i = FPos + 1;
        while (i < FText.size() && FText[i] != close)
            i += CharLengthAt(FText, i);
        if (i >= FText.size())
            Error(kMsgNameIncomplete);
        FToken = FText.substr(FPos + 1, i - FPos - 1);
        FTokenUpper = AnsiUpperCase(FToken);
        FPos = i + 1;
        FTokenKind = tkName;
        return;
    }
    case '\'': {
        size_t i = FPos + 1;
        std::string value;
        for (;;) {
            if (i >= FText.size())
                Error(kMsgStringIncomplete);
            // Two quotes in a row stand for one quote in the value: 'It''s' gives It's. A single
            // one ends the literal.
            if (FText[i] == '\'') {
                if (Peek(i + 1) != '\'')
                    break;
                value += '\'';
                i += 2;
                continue;
            }
            int len = CharLengthAt(FText, i);
            value.append(FText, i, static_cast<size_t>(len));
            i += static_cast<size_t>(len);
        }
        // Keep the first bytes of a long literal, never half a character.
        if (value.size() > kMaxLiteral) {
            // With 255 single-byte characters followed by a double-byte one, the next step would
            // reach 257, so 255 bytes are kept. The rest of the literal is still consumed, as FPos
            // is set from the end found in the text.
            size_t keep = 0;
            while (keep < value.size()) {
                size_t len = static_cast<size_t>(CharLengthAt(value, keep));
                if (keep + len > kMaxLiteral)
                    break;
                keep += len;
            }
            value.resize(keep);
        }
        FToken = value;
        FPos = i + 1;
        FTokenKind = tkString;
        return;
    }
    case '+':
    case '-':
        // After an operand the sign is an operator of its own; anywhere else ReadNumber takes it
        // together with what follows.
        if (AfterOperand())
            return single(c == '+' ? tkPlus : tkMinus);
        return ReadNumber();
    case '.':
    case '0': case '1': case '2': case '3': case '4':
    case '5': case '6': case '7': case '8': case '9':
        return ReadNumber();
    default:
        break;
    }
    if (IsWordStart(c)) {
        // A double-byte character starts a word only when its lead byte is a word byte.
        ReadWord();
        return;
    }
    IllegalChar(FPos);
}

// A word, with its keyword meaning.
void TOCIExpressionParser::ReadWord()
{
    // Returns the position of the first byte after the word without moving FPos, so it serves for
    // reading and for looking ahead.
    auto scanWord = [this](size_t From) {
        size_t i = From;
        while (i < FText.size()) {
            const unsigned char b = static_cast<unsigned char>(FText[i]);
            const int len = CharLengthAt(FText, i);
            if (len == 2) {
                // A double-byte character stays whole: in the word when its lead byte is a
                // word byte, else the word ends before it.
                if (b < 0xC0)
                    break;
                i += 2;
                continue;
            }
            if (!IsWordChar(b))
                break;
            ++i;
        }
        return i;
    };
    size_t end = scanWord(FPos);
    // FToken keeps the spelling of the text for field lookup and error messages; FTokenUpper is
    // what the keyword tests compare.
    FToken = FText.substr(FPos, end - FPos);
    FTokenUpper = UpperCase(FToken);
    FPos = end;
    FTokenKind = tkWord;

    // The next word without consuming it (empty when none follows).
    auto peekWord = [&](size_t& After) {
        size_t save = FPos;
        SkipBlanksAndComment();
        size_t start = FPos;
        std::string word;
        if (FPos < FText.size() && IsWordStart(static_cast<unsigned char>(FText[FPos])))
            word = UpperCase(FText.substr(start, scanWord(start) - start));
        // After is a position in the text, just behind the word found. A caller accepts the word
        // by setting FPos to it; otherwise nothing has moved. Blanks and a comment between the two
        // words are allowed.
        After = start + word.size();
        FPos = save;
        return word;
    };
    // Separates a function call from a keyword of the same name. Only blanks are passed before the
    // parenthesis, not comments.
    auto nextIsParen = [&] {
        size_t i = FPos;
        while (i < FText.size() && FText[i] >= 1 && FText[i] <= 32)
            ++i;
        return Peek(i) == '(';
    };
    // A reference, so it changes as soon as FTokenUpper does. The IS branch overwrites FTokenUpper
    // with the comparison word and therefore tests n from then on.
    const std::string& w = FTokenUpper;
    size_t after = 0;
    if (w == "NOT") {
        // The pairs NOT IN, NOT LIKE and NOT BETWEEN become one token because ParsePredicate
        // decides on the single token after its left operand. Any other NOT is the prefix operator
        // that ParseNot handles.
        std::string n = peekWord(after);
        if (n == "IN" || n == "LIKE" || n == "BETWEEN") {
            FPos = after;
            FTokenKind = n == "IN" ? tkNotIn : n == "LIKE" ? tkNotLike : tkNotBetween;
        } else {
            FTokenKind = tkNot;
        }
    } else if (w == "LIKE") {
        FTokenKind = tkLike;
    } else if (w == "IN") {
        FTokenKind = tkIn;
    } else if (w == "ANY" || w == "SOME") {
        FTokenKind = tkAny;
    } else if (w == "ALL") {
        FTokenKind = tkAll;
    } else if (w == "BETWEEN") {
        FTokenKind = tkBetween;
    } else if (w == "AND") {
        FTokenKind = tkAnd;
    } else if (w == "OR") {
        FTokenKind = tkOr;
    } else if (w == "NULL") {
        FTokenKind = tkNull;
    } else if (w == "IS") {
        std::string n = peekWord(after);
        if (n == "NULL") {
            FPos = after;
            FTokenKind = tkIsNull;
        } else if (n == "NOT") {
            // Moves behind NOT first, so that the next look-ahead sees the word after it. That
            // word must be NULL.
            FPos = after;
            if (peekWord(after) != "NULL")
                Error(kMsgKeyword);
            FPos = after;
            FTokenKind = tkIsNotNull;
        } else if ((FFlags & pfDatePhrases) &&
                   (n == "EQUAL" || n == "SAME" || n == "GREATER" || n == "LESS" ||
                    n == "UPPER" || n == "LOWER")) {
            // Steps over IS and makes the comparison word the current token, because
            // ReadComparisonWord takes its word from FTokenUpper. FTokenStart stays at IS, so an
            // error names the whole phrase.
            SkipBlanksAndComment();
            size_t start = FPos;
            FPos = scanWord(FPos);
            FToken = FText.substr(start, FPos - start);
            FTokenUpper = UpperCase(FToken);
            // UPPER and LOWER followed by a parenthesis are function calls, and a function call
            // cannot come after IS.
            if ((n == "UPPER" || n == "LOWER") && nextIsParen())
                Error(kMsgKeyword);
            ReadComparisonWord();
        } else {
            Error(kMsgKeyword);
        }
    } else if (FFlags & pfDatePhrases) {
        // These words are keywords only with pfDatePhrases. Without that flag they are ordinary
        // words, and with it a field of such a name has to be quoted. FOLLOWS means the same as
        // NEXT, and CURRENT the same as THIS.
        if (w == "FIRST" || w == "LAST" || w == "PRIOR" || w == "PREVIOS" || w == "NEXT" ||
            w == "FOLLOWS" || w == "THIS" || w == "CURRENT") {
            FTokenKind = tkWhich;
            FWhich = w == "FIRST" ? wFirst : w == "LAST" ? wLast
                   : (w == "PRIOR" || w == "PREVIOS") ? wPrior
                   : (w == "NEXT" || w == "FOLLOWS") ? wNext : wThis;
        } else if (!FInRewritten && (w == "DAY" || w == "MONTH" || w == "QUARTER" || w == "YEAR") &&
                   !nextIsParen()) {
            // Followed by '(' it is the function of that name.
            FTokenKind = tkUnit;
            FUnit = w == "DAY" ? uDay : w == "MONTH" ? uMonth : w == "QUARTER" ? uQuarter : uYear;
        } else if (!FInRewritten && w == "OF") {
            // Joins one unit to the next broader one; ParseDatePhrase is the place that consumes
            // it. Inside rewritten text OF and the unit names have no special meaning.
            FTokenKind = tkOf;
        } else if (w == "EQUAL" || w == "SAME" || w == "GREATER" || w == "LESS" ||
                   ((w == "UPPER" || w == "LOWER") && !nextIsParen())) {
            ReadComparisonWord();
        }
    }
}

// The comparison word just read (EQUAL, SAME, GREATER, LESS, UPPER, LOWER) with its THAN
// and OR EQUAL.
void TOCIExpressionParser::ReadComparisonWord()
{
    // Expects the word in FTokenUpper and FPos right behind it. On return the token is the same as
    // if the symbol had been written: GREATER THAN OR EQUAL gives tkGE with eoGE, LESS THAN gives
    // tkLT with eoLT.
    const std::string w = FTokenUpper;
    if (w == "EQUAL" || w == "SAME") {
        FTokenKind = tkEQ;
        FCompareOp = eoEQ;
        return;
    }
    const bool greater = w == "GREATER" || w == "UPPER";
    // Moves FPos for good, and returns an empty string when no word follows. A caller that only
    // wants to look must save FPos.
    auto takeWord = [this]() {
        SkipBlanksAndComment();
        size_t start = FPos;
        while (FPos < FText.size() && IsWordChar(static_cast<unsigned char>(FText[FPos])) &&
               CharLengthAt(FText, FPos) == 1)
            ++FPos;
        return UpperCase(FText.substr(start, FPos - start));
    };
    if (takeWord() != "THAN")
        Error(kMsgKeyword);
    // The word after THAN may already be the right operand, as in «GREATER THAN Price». It is
    // given back unless it is OR, and OR must then be followed by EQUAL or SAME.
    size_t save = FPos;
    bool orEqual = false;
    if (takeWord() == "OR") {
        std::string n = takeWord();
        if (n != "EQUAL" && n != "SAME")
            Error(kMsgKeyword);
        orEqual = true;
    } else {
        FPos = save;
    }
    FCompareOp = greater ? (orEqual ? eoGE : eoGT) : (orEqual ? eoLE : eoLT);
    FTokenKind = greater ? (orEqual ? tkGE : tkGT) : (orEqual ? tkLE : tkLT);
}

// --- Nodes, scopes and types

TOCIExprNode* TOCIExpressionParser::MakeConst(const Variant& Value, TFieldType Type)
{
    TOCIExprNode* node = FExpr->NewNode(enConst);
    node->Value = Value;
    node->DataType = Type;
    node->Scope = esConst;
    return node;
}

// With pfTargetFirst the target field is tried before Name, whatever Name says, and Name is used
// only when that lookup finds nothing. Without a data set each name ends in the not-found error.
TOCIExprNode* TOCIExpressionParser::MakeField(const std::string& Name)
{
    TField* field = nullptr;
    if (FDataSet) {
        if ((FFlags & pfTargetFirst) && !FExpr->TargetName().empty())
            field = FDataSet->FindField(FExpr->TargetName());
        if (!field)
            field = FDataSet->FindField(Name);
    }
    if (!field)
        DatabaseError(Format(kMsgFieldNotFound, Name.c_str()));
    // A filter that reads a calculated field needs its value while filtering, so the data set is
    // told. A data set of another class is left alone.
    if (field->Calculated())
        if (auto* ds = dynamic_cast<TOCIDataSet*>(FDataSet))
            ds->SetCalcFieldsInFilter(true);
    TOCIExprNode* node = FExpr->NewNode(enField);
    // Keeps the name as written, even when pfTargetFirst led to another field.
    node->Name = Name;
    node->Field = field;
    node->DataType = field->DataType();
    node->Scope = esRecord;
    return node;
}

// Folds the scope of one more operand into Node, so calling it for each operand in turn gives the
// scope of them all. Constants combine with either side. A record value and an aggregate together
// are refused: Sum(A) > 5 is an aggregate, while Sum(A) > A is an error.
void TOCIExpressionParser::CombineScope(TOCIExprNode* Node, TOCIExprNode* Other)
{
    if (!Other)
        return;
    TOCIExprScope a = Node->Scope, b = Other->Scope;
    if ((a == esRecord && b == esAggregate) || (a == esAggregate && b == esRecord))
        Error(kMsgScopeMix);
    if (a == esAggregate || b == esAggregate)
        Node->Scope = esAggregate;
    else if (a == esRecord || b == esRecord)
        Node->Scope = esRecord;
    else
        Node->Scope = esConst;
}

// Right is nullptr for NOT, IS NULL and the operators that keep their operands in Args. The type
// is preset to Boolean, so a caller building arithmetic has to call ArithmeticType afterwards, and
// one building a comparison calls ComparisonType once all operands are attached.
TOCIExprNode* TOCIExpressionParser::MakeOperator(int Op, TOCIExprNode* Left, TOCIExprNode* Right)
{
    TOCIExprNode* node = FExpr->NewNode(enOperator);
    node->Operator = Op;
    node->Left = Left;
    node->Right = Right;
    node->Scope = Left ? Left->Scope : esConst;
    CombineScope(node, Right);
    node->DataType = ftBoolean;
    return node;
}

namespace {

// A constant or other node read as a date from here on; a text constant is converted now.
void TakeAsDate(TOCIExprNode* Node)
{
    // Only a text constant has its value changed, read with the short date format; text that is no
    // date is a type mismatch. Another node keeps its content and is merely marked as a date.
    if (Node->Kind == enConst && Node->Value.VarType() == varString) {
        TDateTime value;
        if (!TryStrToDateTime(Node->Value.AsString(), ShortDateFormat(), value))
            DatabaseError(kMsgTypeMismatch);
        Node->Value = Variant::FromDate(value);
    }
    Node->DataType = ftDateTime;
}

} // namespace

// Sets the result type from the operand types. The tests depend on their order: a text constant
// before a number is turned into a date first, so that the date test after it accepts the pair.
// With a short date format of day, month and year, '01/02/2024' + 1 becomes a date.
void TOCIExpressionParser::ArithmeticType(TOCIExprNode* Node)
{
    TOCIExprNode* l = Node->Left;
    TOCIExprNode* r = Node->Right;
    const int op = Node->Operator;
    const bool add = op == eoPlus || op == eoConcat;
    if (IsNumeric(l->DataType) && IsNumeric(r->DataType)) {
        Node->DataType = ftFloat;
        return;
    }
    if (IsString(l->DataType) && IsString(r->DataType) && add) {
        Node->DataType = ftString;
        return;
    }
    if (IsString(l->DataType) && l->Kind == enConst && IsNumeric(r->DataType) &&
        (op == eoPlus || op == eoMinus))
        TakeAsDate(l);
    if (IsDate(l->DataType) && IsNumeric(r->DataType) && (op == eoPlus || op == eoMinus)) {
        Node->DataType = ftDateTime;
        return;
    }
    // A number and a date can be added in either order, but a date cannot be subtracted from a
    // number.
    if (IsNumeric(l->DataType) && IsDate(r->DataType) && op == eoPlus) {
        Node->DataType = ftDateTime;
        return;
    }
    if (op == eoMinus && IsString(l->DataType) && IsDate(r->DataType))
        TakeAsDate(l);
    // The difference of two dates is a number, not a date.
    if (op == eoMinus && IsDate(l->DataType) && IsDate(r->DataType)) {
        Node->DataType = ftFloat;
        return;
    }
    Error(kMsgTypeMismatch);
}

// Brings the operands to comparable types and changes their nodes in place. It must run after Args
// is filled, as elements added later would stay unchecked.
void TOCIExpressionParser::ComparisonType(TOCIExprNode* Node)
{
    const int op = Node->Operator;
    auto pair = [&](TOCIExprNode* L, TOCIExprNode* R) {
        if (!L || !R)
            return;
        // A constant takes the type of the field it is compared with. For a date field, text is
        // converted on the spot; for other fields only DataType changes, so in «Num = '5'» the
        // value itself remains text.
        if (L->Kind == enConst && R->Kind == enField) {
            if (IsDate(R->DataType) && L->Value.VarType() == varString)
                TakeAsDate(L);
            L->DataType = R->DataType;
        } else if (R->Kind == enConst && L->Kind == enField) {
            if (IsDate(L->DataType) && R->Value.VarType() == varString)
                TakeAsDate(R);
            R->DataType = L->DataType;
        }
        if (op == eoLike || op == eoNotLike) {
            // The step above has given the pattern the blob type of the field. It is text
            // nevertheless, so it is set back.
            if ((IsBlob(L->DataType) || IsBlob(R->DataType)) && R->Kind == enConst)
                R->DataType = ftString;
        } else if (IsBlob(L->DataType) || IsBlob(R->DataType)) {
            Error(kMsgTypeMismatch);
        }
        // Covers pairs the first step did not settle, such as a date function compared with a text
        // constant.
        if (IsString(L->DataType) && IsDate(R->DataType))
            TakeAsDate(L);
        else if (IsString(R->DataType) && IsDate(L->DataType))
            TakeAsDate(R);
    };
    TOCIExprNode* l = Node->Left;
    TOCIExprNode* r = Node->Right;
    // The list node is not an operand itself: each of its elements is compared with the left side
    // and converted on its own.
    if (r && r->Kind == enOperator && (r->Operator == eoAny || r->Operator == eoAll)) {
        for (TOCIExprNode* e : r->Args)
            pair(l, e);
    } else {
        pair(l, r);
    }
    // IN and BETWEEN keep their operands in Args and have no Right, so the single pair above did
    // nothing for them. LIKE also uses Args, for its ESCAPE operand, which takes no part in the
    // type matching.
    if (op == eoBetween || op == eoNotBetween || op == eoIn || op == eoNotIn)
        for (TOCIExprNode* e : Node->Args)
            pair(l, e);
    Node->DataType = ftBoolean;
}

// --- Grammar

TOCIExprNode* TOCIExpressionParser::ParseOr()
{
    // OR binds weakest, then AND, then NOT, because each level parses its operands with the next
    // one. The loop makes chains lean left: A OR B OR C becomes (A OR B) OR C.
    TOCIExprNode* left = ParseAnd();
    while (FTokenKind == tkOr) {
        NextToken();
        left = MakeOperator(eoOr, left, ParseAnd());
    }
    return left;
}

TOCIExprNode* TOCIExpressionParser::ParseAnd()
{
    TOCIExprNode* left = ParseNot();
    while (FTokenKind == tkAnd) {
        NextToken();
        left = MakeOperator(eoAnd, left, ParseNot());
    }
    return left;
}

// NOT covers one whole predicate, so «NOT A = 1» means NOT (A = 1). A second NOT right after the
// first is an error unless it stands in parentheses.
TOCIExprNode* TOCIExpressionParser::ParseNot()
{
    if (FTokenKind != tkNot)
        return ParsePredicate();
    NextToken();
    return MakeOperator(eoNot, ParsePredicate(), nullptr);
}

// Expects '(' as the current token and leaves the one after ')'. Elements go into Node->Args in
// written order, and each adds its scope to Node, whose own scope must be set beforehand.
void TOCIExpressionParser::ParseList(TOCIExprNode* Node)
{
    if (FTokenKind != tkLParen)
        ErrorToken(kMsgLParenExpected);
    Enter();
    NextToken();
    // With this check Args holds at least one element on return, which ParseSum relies on when it
    // takes the type of the first.
    if (FTokenKind == tkRParen)
        Error(kMsgEmptyInList);
    for (;;) {
        TOCIExprNode* e = ParseOr();
        Node->Args.push_back(e);
        CombineScope(Node, e);
        if (FTokenKind == tkComma) {
            NextToken();
        } else if (FTokenKind == tkRParen) {
            NextToken();
            Leave();
            return;
        } else if (FTokenKind == tkEnd) {
            ErrorToken(kMsgRParenExpected);
        } else {
            ErrorToken(kMsgCommaExpected);
        }
    }
}

TOCIExprNode* TOCIExpressionParser::ParsePredicate()
{
    // Without an operator after it, the left operand is the result, as for a Boolean field or an
    // expression in parentheses. Comparisons do not chain: in «A = B = C» the second sign stays
    // unread and ParseExpression reports it.
    TOCIExprNode* left = ParsePhrase(false);
    switch (FTokenKind) {
    case tkEQ: case tkNE: case tkGE: case tkLE: case tkGT: case tkLT: {
        // Has to be copied before NextToken, as a comparison inside the right operand overwrites
        // FCompareOp.
        int op = FCompareOp;
        NextToken();
        TOCIExprNode* node = MakeOperator(op, left, ParsePhrase(true));
        ComparisonType(node);
        return node;
    }
    case tkLike:
    case tkNotLike: {
        int op = FTokenKind == tkLike ? eoLike : eoNotLike;
        NextToken();
        TOCIExprNode* node = MakeOperator(op, left, ParsePhrase(false));
        // ESCAPE is an ordinary word that has a meaning only right after a pattern, so a field may
        // still bear that name.
        if (FTokenKind == tkWord && FTokenUpper == "ESCAPE") {
            NextToken();
            TOCIExprNode* escape = ParsePhrase(false);
            node->Args.push_back(escape);
            CombineScope(node, escape);
        }
        ComparisonType(node);
        return node;
    }
    case tkIsNull:
    case tkIsNotNull: {
        int op = FTokenKind == tkIsNull ? eoIsNull : eoIsNotNull;
        NextToken();
        return MakeOperator(op, left, nullptr);
    }
    case tkIn:
    case tkNotIn: {
        TOCIExprNode* node = MakeOperator(FTokenKind == tkIn ? eoIn : eoNotIn, left, nullptr);
        NextToken();
        ParseList(node);
        ComparisonType(node);
        return node;
    }
    case tkBetween:
    case tkNotBetween: {
        TOCIExprNode* node =
            MakeOperator(FTokenKind == tkBetween ? eoBetween : eoNotBetween, left, nullptr);
        NextToken();
        TOCIExprNode* low = ParsePhrase(false);
        // The bounds are read below the level of AND, so this AND is left for the BETWEEN. In «A
        // BETWEEN 1 AND 5 AND B = 2» the first separates the bounds and the second goes to
        // ParseAnd.
        if (FTokenKind != tkAnd)
            DatabaseError(Format(kMsgExprExpected, "'AND'"));
        NextToken();
        TOCIExprNode* high = ParsePhrase(false);
        node->Args = {low, high};
        CombineScope(node, low);
        CombineScope(node, high);
        ComparisonType(node);
        return node;
    }
    default:
        return left;
    }
}

// Accepts a sum, a date phrase, or a sum that serves as the count of one: in «15 DAY OF NEXT
// MONTH» the 15 is parsed first and then handed on. Rewritten text is read as a plain sum, which
// stops a phrase from being rewritten again.
TOCIExprNode* TOCIExpressionParser::ParsePhrase(bool AllowList)
{
    if (!(FFlags & pfDatePhrases) || FInRewritten)
        return ParseSum(AllowList);
    // A date word alone gives no sum.
    TOCIExprNode* sum = nullptr;
    if (FTokenKind != tkWhich && FTokenKind != tkUnit)
        sum = ParseSum(AllowList);
    if (FTokenKind != tkWhich && FTokenKind != tkUnit)
        return sum;
    return ParseDatePhrase(sum);
}

TOCIExprNode* TOCIExpressionParser::ParseSum(bool AllowList)
{
    // ANY and ALL are accepted only where the caller allows a list, right after a comparison sign.
    // Elsewhere they reach ParseFactor and are refused.
    if (AllowList && (FTokenKind == tkAny || FTokenKind == tkAll)) {
        TOCIExprNode* node = FExpr->NewNode(enOperator);
        node->Operator = FTokenKind == tkAny ? eoAny : eoAll;
        NextToken();
        // Starts as constant so that ParseList can build up the scope from the elements.
        node->Scope = esConst;
        ParseList(node);
        node->DataType = node->Args.front()->DataType;
        return node;
    }
    TOCIExprNode* left = ParseTerm();
    while (FTokenKind == tkConcat || FTokenKind == tkPlus || FTokenKind == tkMinus) {
        // Signed numbers work without pfArithmetic, since ReadNumber has already made sign and
        // digits one token.
        if (!(FFlags & pfArithmetic))
            Error(kMsgNoArithmetic);
        int op = FTokenKind == tkConcat ? eoConcat : FTokenKind == tkPlus ? eoPlus : eoMinus;
        NextToken();
        TOCIExprNode* node = MakeOperator(op, left, ParseTerm());
        ArithmeticType(node);
        // The result becomes the left operand of the next operator, so 10 - 3 - 2 is (10 - 3) - 2
        // = 5.
        left = node;
    }
    return left;
}

TOCIExprNode* TOCIExpressionParser::ParseTerm()
{
    // Multiplication and division bind tighter than the operators of ParseSum, and chain to the
    // left in the same way.
    TOCIExprNode* left = ParseFactor();
    while (FTokenKind == tkStar || FTokenKind == tkSlash) {
        if (!(FFlags & pfArithmetic))
            Error(kMsgNoArithmetic);
        int op = FTokenKind == tkStar ? eoMul : eoDiv;
        NextToken();
        TOCIExprNode* node = MakeOperator(op, left, ParseFactor());
        ArithmeticType(node);
        left = node;
    }
    return left;
}

// Index comes from FindExprFunction and must not be negative. The parentheses may be missing
// altogether, as in SYSDATE, which counts as zero arguments.
TOCIExprNode* TOCIExpressionParser::ParseFunction(int Index)
{
    const TOCIFuncDesc& desc = ExprFunction(Index);
    TOCIExprNode* node = FExpr->NewNode(enFunction);
    node->Operator = Index;
    node->Name = ExprFunctionName(Index);
    NextToken();
    if (FTokenKind == tkLParen) {
        Enter();
        NextToken();
        // The star is not stored, so COUNT(*) has an empty Args and counts as zero arguments
        // below.
        if (node->Name == "COUNT" && FTokenKind == tkStar) {
            NextToken();
            if (FTokenKind != tkRParen)
                ErrorToken(kMsgRParenExpected);
        } else if (FTokenKind != tkRParen) {
            for (;;) {
                node->Args.push_back(ParseOr());
                if (FTokenKind == tkComma)
                    NextToken();
                else if (FTokenKind == tkRParen)
                    break;
                else if (FTokenKind == tkEnd)
                    ErrorToken(kMsgRParenExpected);
                else
                    ErrorToken(kMsgCommaExpected);
            }
        }
        NextToken();
        Leave();
    }
    const int count = static_cast<int>(node->Args.size());
    // A negative MaxArgs means that there is no upper limit.
    if (count < desc.MinArgs || (desc.MaxArgs >= 0 && count > desc.MaxArgs))
        Error(kMsgTypeMismatch);
    // Gives nullptr for an argument that was not written, so a missing optional one leaves the
    // type unset and the scope constant.
    auto arg = [&](int I) { return I < count ? node->Args[static_cast<size_t>(I)] : nullptr; };
    if (desc.ResultType != ftUnknown)
        node->DataType = desc.ResultType;
    else if (TOCIExprNode* a = arg(desc.TypeArg))
        node->DataType = a->DataType;
    // A ScopeKind of 0 means that the scope is that of the argument ScopeArg; any other value is
    // the scope itself.
    if (desc.ScopeKind != 0)
        node->Scope = static_cast<TOCIExprScope>(desc.ScopeKind);
    else if (TOCIExprNode* a = arg(desc.ScopeArg))
        node->Scope = a->Scope;
    else
        node->Scope = esConst;
    return node;
}

TOCIExprNode* TOCIExpressionParser::ParseFactor()
{
    switch (FTokenKind) {
    case tkWord: {
        // Functions are known only with pfArithmetic. With it a function name wins over a field of
        // the same name, which can then be reached only in quotes or brackets.
        if (FFlags & pfArithmetic) {
            int index = FindExprFunction(FTokenUpper);
            if (index >= 0)
                return ParseFunction(index);
        }
        TOCIExprNode* node;
        if (SameText(FToken, "True") || SameText(FToken, "False"))
            node = MakeConst(Variant(SameText(FToken, "True")), ftBoolean);
        else
            node = MakeField(FToken);
        NextToken();
        return node;
    }
    case tkName: {
        TOCIExprNode* node = MakeField(FToken);
        NextToken();
        return node;
    }
    case tkNull: {
        // The type is unknown until ComparisonType gives the constant the type of a field it is
        // compared with.
        TOCIExprNode* node = MakeConst(Variant::Null(), ftUnknown);
        NextToken();
        return node;
    }
    case tkString: {
        TOCIExprNode* node = MakeConst(Variant(FToken), ftString);
        NextToken();
        return node;
    }
    case tkNumber: {
        TOCIExprNode* node = MakeConst(Variant(FNumber), ftFloat);
        NextToken();
        return node;
    }
    case tkLParen: {
        Enter();
        NextToken();
        // Starts again from the lowest level, so parentheses may hold a complete condition as well
        // as a sum.
        TOCIExprNode* node = ParseOr();
        if (FTokenKind != tkRParen)
            ErrorToken(kMsgRParenExpected);
        NextToken();
        Leave();
        return node;
    }
    case tkNodeRef: {
        // Returns the node that was parsed earlier, not a copy. The rewritten text can name it
        // several times, and the tree then shares it, so a change of its type shows at each of
        // these places.
        TOCIExprNode* node = FNodeRef;
        NextToken();
        return node;
    }
    case tkMinus:
    case tkPlus:
        // A sign before a factor that is no number: «- (12 * 2000)».
        if (FUnary && (FFlags & pfArithmetic)) {
            // Remembered because NextToken replaces the sign. A sign can follow a sign, and the
            // recursion this causes is what Enter limits here.
            bool minus = FTokenKind == tkMinus;
            Enter();
            NextToken();
            TOCIExprNode* operand = ParseFactor();
            Leave();
            if (!minus)
                return operand;
            // A negated operand is stored as zero minus the operand, so ArithmeticType accepts
            // only a numeric one.
            TOCIExprNode* node = MakeOperator(eoMinus, MakeConst(Variant(0.0), ftFloat), operand);
            ArithmeticType(node);
            return node;
        }
        break;
    default:
        break;
    }
    ErrorToken(kMsgExprExpected);
}

// --- Date phrases

TOCIExprNode* TOCIExpressionParser::ParseDatePhrase(TOCIExprNode* Sum)
{
    // Collects the units in written order, then has them turned into an expression of date
    // functions and parses that. «FIRST DAY OF NEXT MONTH» gives the parts day/first and
    // month/next. Sum, when there is one, is the count of the first unit.
    std::vector<TDatePart> parts;
    TWhich which = wNone;
    TOCIExprNode* count = Sum;
    while (FTokenKind == tkWhich || FTokenKind == tkUnit) {
        if (FTokenKind == tkWhich) {
            which = FWhich;
            NextToken();
            continue;
        }
        TDatePart part{FUnit, which, std::string()};
        if (which == wNone) {
            // A unit needs a which-word or a count before it («FIRST DAY OF MONTH» has none).
            if (!count)
                Error(kMsgKeyword);
            part.Which = wCount;
            // The count is already a node of this expression, so the search finds it. Its index
            // goes into the rewritten text as a reference such as @@12, which spares turning the
            // parsed count back into text.
            int index = 0;
            while (FExpr->Nodes(index) != count)
                ++index;
            part.Count = "@@" + std::to_string(index);
        }
        // Eight units are accepted and a ninth is refused, before the rewritten text can grow out
        // of hand.
        if (parts.size() == kMaxDateParts)
            Error(kMsgBadFilter);
        parts.push_back(part);
        which = wNone;
        count = nullptr;
        NextToken();
        if (FTokenKind == tkOf) {
            NextToken();
            if (FTokenKind != tkEnd && FTokenKind != tkWhich) {
                // A count for the next unit, if what follows is one.
                size_t pos = FPos, start = FTokenStart;
                TTokenKind kind = FTokenKind, prev = FPrevKind;
                std::string token = FToken, upper = FTokenUpper;
                double number = FNumber;
                TUnit unit = FUnit;
                int depth = FDepth;
                try {
                    // Whether a count follows OF is found out by trying. In «10 DAY OF 3 MONTH» it
                    // reads the 3 and stops at MONTH.
                    count = ParseSum(false);
                } catch (const EDatabaseError&) {
                    // Without a count the scan goes back to the token after OF. If that is a unit,
                    // the next round refuses it for having neither a which-word nor a count.
                    count = nullptr;
                    FPos = pos;
                    FTokenStart = start;
                    FTokenKind = kind;
                    FPrevKind = prev;
                    FToken = token;
                    FTokenUpper = upper;
                    FNumber = number;
                    FUnit = unit;
                    FDepth = depth;
                }
            }
        }
    }
    // A which-word was read but no unit followed it.
    if (which != wNone)
        Error(kMsgKeyword);
    std::string text = RewriteDatePhrase(parts);
    if (text.empty())
        Error(kMsgNotEnded);
    return ParseRewritten(text);
}

// Builds the text from the inside out: s is the date so far, and each unit wraps it in another
// call. For «FIRST DAY OF NEXT MONTH» the month gives ADD_MONTHS(SYSDATE, 1) and the day then
// gives FIRST_DAY(ADD_MONTHS(SYSDATE, 1)).
std::string TOCIExpressionParser::RewriteDatePhrase(const std::vector<TDatePart>& Parts)
{
    std::string s;
    bool hasYear = false;
    for (const TDatePart& p : Parts)
        hasYear = hasYear || p.Unit == uYear;
    if (hasYear)
        s = "SYSDATE";
    const std::string d(1, DateSeparator());
    // Broadest unit first, each refining the date the previous ones gave.
    for (TUnit unit : {uYear, uQuarter, uMonth, uDay}) {
        // The parts are searched once per unit, so the written order matters only among equal
        // units and for the container.
        for (size_t i = 0; i < Parts.size(); ++i) {
            const TDatePart& p = Parts[i];
            if (p.Unit != unit)
                continue;
            if (s.empty())
                s = "SYSDATE";
            // The unit written after this one decides what first and last refer to: the first
            // month of a quarter or of a year. The last part has no container and is treated as if
            // it referred to the year.
            const TUnit container = i + 1 < Parts.size() ? Parts[i + 1].Unit : uNone;
            const std::string& n = p.Count;
            // The number of months from s to the first month of its quarter. For August, TRUNC(7 /
            // 3) * 3 + 1 - 8 is 6 + 1 - 8 = -1, which leads to July.
            const std::string monthOfQuarter =
                "TRUNC((MONTH(" + s + ") - 1) / 3) * 3 + 1 - MONTH(" + s + ")";
            // The number of months from s to the last month of its quarter. For August, TRUNC(7 /
            // 3 + 1) * 3 - 8 is 9 - 8 = 1, which leads to September.
            const std::string lastMonthOfQuarter =
                "TRUNC((MONTH(" + s + ") - 1) / 3 + 1) * 3 - MONTH(" + s + ")";
            switch (unit) {
            case uYear:
                // The year forms start from SYSDATE instead of wrapping s. First and last have no
                // natural bound, so they go 24000 months, or 2000 years, back or ahead.
                switch (p.Which) {
                case wFirst: s = "ADD_MONTHS(SYSDATE, - (12 * 2000))"; break;
                case wLast: s = "ADD_MONTHS(SYSDATE, 12 * 2000)"; break;
                case wNext: s = "ADD_MONTHS(SYSDATE, 12)"; break;
                case wPrior: s = "ADD_MONTHS(SYSDATE, -12)"; break;
                // With a count of 2020 in the year 2024 this is (2020 - 2024) * 12 = -48 months.
                case wCount: s = "ADD_MONTHS(SYSDATE, (" + n + " - YEAR(SYSDATE)) * 12)"; break;
                default: s = "SYSDATE"; break;
                }
                break;
            case uQuarter:
                switch (p.Which) {
                // Moves to January, a month of the first quarter; the last quarter is reached
                // through December. From August the shift is 1 - 8 = -7 months.
                case wFirst: s = "ADD_MONTHS(" + s + ", 1 - MONTH(" + s + "))"; break;
                case wLast: s = "ADD_MONTHS(" + s + ", 12 - MONTH(" + s + "))"; break;
                case wNext: s = "ADD_MONTHS(" + s + ", 3)"; break;
                case wPrior: s = "ADD_MONTHS(" + s + ", -3)"; break;
                // Lands in the last month of the quarter asked for: quarter 2 from August is 2 * 3
                // - 8 = -2, so June. A month or day part handled later refines this.
                case wCount: s = "ADD_MONTHS(" + s + ", " + n + " * 3 - MONTH(" + s + "))"; break;
                default: break;
                }
                break;
            case uMonth:
                switch (p.Which) {
                case wFirst:
                    s = container == uQuarter ? "ADD_MONTHS(" + s + ", " + monthOfQuarter + ")"
                                              : "ADD_MONTHS(" + s + ", 1 - MONTH(" + s + "))";
                    break;
                case wLast:
                    s = container == uQuarter ? "ADD_MONTHS(" + s + ", " + lastMonthOfQuarter + ")"
                                              : "ADD_MONTHS(" + s + ", 12 - MONTH(" + s + "))";
                    break;
                case wCount:
                    s = container == uQuarter
                            ? "ADD_MONTHS(" + s + ", " + monthOfQuarter + " + " + n + ")"
                            : "ADD_MONTHS(" + s + ", " + n + " - MONTH(" + s + "))";
                    break;
                case wNext: s = "ADD_MONTHS(" + s + ", 1)"; break;
                case wPrior: s = "ADD_MONTHS(" + s + ", -1)"; break;
                default: break;
                }
                break;
            case uDay: {
                std::string first, last;
                // First and last day are prepared for the container before the which-word is
                // looked at, because the count is based on the first day too.
                if (container == uMonth) {
                    first = "FIRST_DAY(" + s + ")";
                    last = "LAST_DAY(" + s + ")";
                } else if (container == uQuarter) {
                    first = "FIRST_DAY(ADD_MONTHS(" + s + ", " + monthOfQuarter + "))";
                    last = "LAST_DAY(ADD_MONTHS(" + s + ", " + lastMonthOfQuarter + "))";
                } else {
                    // For a year, or without a container, the bounds are 1 January and 31 December
                    // of the year of s, put together as text with the date separator in use.
                    first = "TO_DATE('01" + d + "01" + d + "' || TO_CHAR(YEAR(" + s +
                            ")), 'DD/MM/YYYY')";
                    last = "TO_DATE('31" + d + "12" + d + "' || TO_CHAR(YEAR(" + s +
                           ")), 'DD/MM/YYYY')";
                }
                switch (p.Which) {
                case wFirst: s = first; break;
                case wLast: s = last; break;
                // Counting begins at 1, hence the day taken off: day 15 is the first day - 1 + 15.
                // Within a year, day 32 is 1 February. The count must be numeric, or
                // ArithmeticType refuses the sum.
                case wCount: s = first + " - 1 + " + n; break;
                case wNext: s = s + " + 1"; break;
                case wPrior: s = s + " - 1"; break;
                default: break;
                }
                break;
            }
            default:
                break;
            }
        }
    }
    return s;
}

// Parses Text with the same scanner and into the same expression, then returns to the outer text.
// The outer token after the phrase is saved and put back, so the caller continues as if the phrase
// had been one operand. The functions in Text are recognised only with pfArithmetic, so date
// phrases need that flag as well.
TOCIExprNode* TOCIExpressionParser::ParseRewritten(const std::string& Text)
{
    std::string text = std::move(FText);
    size_t pos = FPos, start = FTokenStart;
    TTokenKind kind = FTokenKind, prev = FPrevKind;
    std::string token = FToken, upper = FTokenUpper;
    double number = FNumber;
    int compareOp = FCompareOp;
    TWhich which = FWhich;
    TUnit unit = FUnit;
    TOCIExprNode* nodeRef = FNodeRef;
    FText = Text;
    FPos = 0;
    // Allows node references and turns the unit words back into plain function names.
    FInRewritten = true;
    // NextToken copies this into FPrevKind, so the last token of the outer text does not influence
    // how a sign at the start is read.
    FTokenKind = tkEnd;
    NextToken();
    TOCIExprNode* node = ParseSum(false);
    if (FTokenKind != tkEnd)
        Error(kMsgNotEnded);
    FInRewritten = false;
    FText = std::move(text);
    FPos = pos;
    FTokenStart = start;
    FTokenKind = kind;
    FPrevKind = prev;
    FToken = token;
    FTokenUpper = upper;
    FNumber = number;
    FCompareOp = compareOp;
    FWhich = which;
    FUnit = unit;
    FNodeRef = nodeRef;
    return node;
}

// --- The whole expression

std::unique_ptr<TOCIExpression> TOCIExpressionParser::ParseExpression(
    TDataSet* DataSet, const std::string& Text, const std::string& TargetName, uint8_t ParseFlags,
    TFilterOptions Options)
{
    // Owns the nodes while parsing goes on: an error destroys the expression on its way out. FExpr
    // only borrows it.
    auto expr = std::make_unique<TOCIExpression>(DataSet, Options, TargetName, ParseFlags);
    FExpr = expr.get();
    FDataSet = DataSet;
    FText = Text;
    // The scanner state is set anew for each call, so a parser can be used again, also after an
    // error.
    FPos = 0;
    FFlags = ParseFlags;
    FInRewritten = false;
    FDepth = 0;
    FTokenKind = tkEnd;
    // Clears the borrowed pointers on return and on error alike. It is declared after expr and so
    // runs before an unfinished expression is destroyed.
    struct TReset
    {
        TOCIExpressionParser* Parser;
        ~TReset()
        {
            Parser->FExpr = nullptr;
            Parser->FDataSet = nullptr;
        }
    } reset{this};

    TOCIExprNode* root = nullptr;
    // A text too large for memory is a bad expression like any other: the callers hear the
    // parser's error, not a bare allocation failure.
    try {
        NextToken();
        root = ParseOr();
    } catch (const std::bad_alloc&) {
        Error(kMsgBadFilter);
    }
    // ParseOr stops at the first token it cannot use, so anything left over, as in «A = 1 B», is
    // found here.
    if (FTokenKind != tkEnd)
        Error(kMsgNotEnded);
    // An aggregate expression must really contain an aggregate: a constant such as 1 + 1 is
    // refused as well.
    if ((ParseFlags & pfAggregate) && root->Scope != esAggregate)
        Error(kMsgNotAggregate);
    if (!(ParseFlags & pfAggregate) && root->Scope == esAggregate)
        Error(kMsgAggregateInFilter);
    // For an assignment the parsed expression becomes the right side and the target field the left
    // side of a new root.
    if ((ParseFlags & pfAssign) && !TargetName.empty()) {
        TOCIExprNode* target = MakeField(TargetName);
        // Has to come before the type check, which would refuse text for a date field. For a
        // Boolean field the text is only marked as Boolean and its value stays text.
        if (IsString(root->DataType) && IsDate(target->DataType))
            TakeAsDate(root);
        else if (IsString(root->DataType) && target->DataType == ftBoolean)
            root->DataType = ftBoolean;
        // NULL can be assigned to a field of any type. Otherwise both sides must belong to the
        // same family: dates, numbers, strings or Booleans.
        const bool nullConst = root->Kind == enConst && VarIsNull(root->Value);
        const TFieldType a = root->DataType, b = target->DataType;
        if (!nullConst && !(IsDate(a) && IsDate(b)) && !(IsNumeric(a) && IsNumeric(b)) &&
            !(IsString(a) && IsString(b)) && !(a == ftBoolean && b == ftBoolean))
            Error(kMsgTypeMismatch);
        TOCIExprNode* assign = FExpr->NewNode(enOperator);
        assign->Operator = eoAssign;
        assign->Left = target;
        assign->Right = root;
        assign->DataType = target->DataType;
        // The scope is that of the value alone, so assigning a constant stays constant although
        // the target is a record field.
        assign->Scope = root->Scope;
        root = assign;
    }
    // A plain filter has to yield a condition, so «A + 1» or a bare NULL is refused even though it
    // parses.
    if (!(ParseFlags & (pfAggregate | pfAssign)) && root->DataType != ftBoolean)
        Error(kMsgBadFilter);
    expr->SetRoot(root);
    return expr;
}
