// The fountain parser: tokens of one text, and the state it carries from row to row through
// the text model's parser passes.
#include "editor/EdFountain.h"
#include "editor/EditorFountain.h"

#include "TextBeforeNoAccess.h"
#include "TextModelTestSupport.h"

#include <windows.h>

#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

using namespace FountainTokens;

namespace {

// Scans code page 932 text with a small configurable parser and checks the tokens and the state
// kept for each row. Tests set these options on a TParserFountain, whose CreateParser hands them
// to the parser by reference. Some tests then scan one string through Scan or Run. Others set text
// on attached rows, whose passes call ParseRow and leave a starting state per row, from which
// RowTokens and PaintedKinds scan again with a parser of their own. The generated tests compare
// wrapped rows with the same line unwrapped.
struct TParserOptions
{
    bool Mail = false;
    bool Url = false;
    std::string Commenter;
    // Starts quoted strings; the base parser only continues them.
    bool Quotes = false;
    // Counts the rows the passes parse.
    int* ParsedRows = nullptr;
};

// The base parser with the token starts a colouring fountain adds: mail, URL, a line comment.
class TTestParser : public TFountainParser
{
public:
    // Keeps a reference to the options, not a copy, so they must outlive the parser, and a change
    // made to them later is seen by its next token.
    TTestParser(TFountain* Fountain, const TParserOptions& Options) : TFountainParser(Fountain), FOptions(Options) {}

    void TokenStartProc() override
    {
        // The order of these tests decides which token wins. A bracket comes first, so a '"' set
        // up as a bracket delimiter opens the bracket even with Quotes on. Inside an open bracket
        // FBracketIndex is not -1, and no second one starts. The commenter needs its empty() test
        // because every text starts with an empty string, which would turn each token into a
        // comment.
        if (FBracketIndex == -1 && IsBracketStart())
            BracketProc();
        else if (FOptions.Mail && IsMailStart())
            MailProc();
        else if (FOptions.Url && IsUrlStart())
            UrlProc();
        else if (FOptions.Quotes && At(FP) == '\'')
            SingleQuoteProc();
        else if (FOptions.Quotes && At(FP) == '"')
            DoubleQuoteProc();
        else if (!FOptions.Commenter.empty() && FText.substr(FP).starts_with(FOptions.Commenter))
            CommentProc();
        else
            TFountainParser::TokenStartProc();
    }

    void ParseRow(const TEditorStringList& Rows, int Row, TRowAttributeData& State) override
    {
        // Counts calls, not distinct rows, so a row that a pass reads again just to get a starting
        // state is counted too.
        if (FOptions.ParsedRows)
            ++*FOptions.ParsedRows;
        TFountainParser::ParseRow(Rows, Row, State);
    }

    // Runs one scanner at the start of Text; its kind and the bytes it took.
    std::pair<int, int> Run(std::string_view Text, void (TFountainParser::*Proc)())
    {
        // Calls the scanner directly after Start, past the choice by first byte, so a test can see
        // what it does with text that would normally go to another scanner.
        Start(Text, {});
        (this->*Proc)();
        // The scan began at offset 0, so the position it stopped at is also the number of bytes it
        // took.
        return {FToken, int(FP)};
    }

private:
    const TParserOptions& FOptions;
};

class TParserFountain : public TFountain
{
public:
    using TFountain::TFountain;
    std::string ClassName() const override { return "TParserFountain"; }
    // The parser refers to this fountain's own Options, so the fountain has to live longer than
    // any parser it made.
    std::unique_ptr<TFountainParser> CreateParser() override { return std::make_unique<TTestParser>(this, Options); }

    TParserOptions Options;
};

std::unique_ptr<TParserFountain> NewParserFountain()
{
    return std::unique_ptr<TParserFountain>(CreateStoreComponent<TParserFountain>(nullptr));
}

// A pair's place in the collection is the index that rows store as BracketIndex: the first pair
// added is 0, and -1 means outside brackets.
void AddParserBracket(TFountain& Fountain, const std::string& Left, const std::string& Right)
{
    auto* item = static_cast<TFountainBracketItem*>(Fountain.Brackets()->Add());
    item->SetLeftBracket(Left);
    item->SetRightBracket(Right);
}

using TTokens = std::vector<std::pair<std::string, int>>;

// Collects tokens until NextToken returns 0, which marks the end of the text. Blanks give no
// token, so they are missing from the list. The token text is copied, so the result stays valid
// after the parser and the scanned row are gone.
TTokens Scan(TFountainParser& Parser, std::string_view Text, const TRowAttributeData& State = {})
{
    TTokens tokens;
    Parser.Start(Text, State);
    while (int kind = Parser.NextToken())
        tokens.emplace_back(std::string(Parser.TokenString()), kind);
    return tokens;
}

TEST(FountainParser, CreateNeedsAFountain)
{
    try {
        // The base constructor throws before the derived members are set up, so the temporary
        // options passed here are never used.
        TTestParser parser(nullptr, {});
        ADD_FAILURE() << "made without a fountain";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "TFountainParser.Create need instance of TFountain");
    }
}

// A parser class of its own, counting how often its tables are built.
class TCountingTablesParser : public TFountainParser
{
public:
    using TFountainParser::TFountainParser;
    // Shared by all parsers of this class, so it shows whether a second or third instance built
    // the tables again.
    static inline int TablesBuilt = 0;

    void InitMethodTables(TMethodTables& Tables) const override
    {
        ++TablesBuilt;
        // The base fills the tables first, so the '@' entry set afterwards is the one that stands.
        TFountainParser::InitMethodTables(Tables);
        Tables.FirstByte[static_cast<unsigned char>('@')] = &TFountainParser::CommentProc;
    }

protected:
    // Calling TablesOf with this class's own pointer gives the class its own tables. The '@' entry
    // must not reach other parser classes, which the test below checks with TTestParser.
    const TMethodTables& MethodTables() const override { return TablesOf(this); }
};

TEST(FountainParser, TablesAreBuiltOncePerParserClass)
{
    auto fountain = NewParserFountain();
    for (int i = 0; i < 3; ++i) {
        TCountingTablesParser parser(fountain.get());
        // With '@' sent to CommentProc, "@b" is one comment token up to the end of the row. Under
        // the base tables the same text gives the symbol "@" and the identifier "b".
        EXPECT_EQ(Scan(parser, "a @b"), (TTokens{{"a", 11}, {"@b", 7}}));
    }
    EXPECT_EQ(TCountingTablesParser::TablesBuilt, 1);
    TTestParser base(fountain.get(), fountain->Options);
    EXPECT_EQ(Scan(base, "a @b"), (TTokens{{"a", 11}, {"@", 1}, {"b", 11}})) << "the base class keeps its own tables";
}

TEST(FountainParser, Tokens)
{
    struct TCase
    {
        const char* Name;
        std::string Row;
        TTokens Tokens;
        // A case that names no options runs with mail, URL, quotes and commenter all off.
        TParserOptions Options = {};
    };
    // The double-byte cases probe both ends of a range and the values next to it: 82 4F and 82 58
    // are full-width digits of kind 14, while 82 4E and 82 59 fall to kind 12. In "12.x" the
    // digits get kind 4 although the dot is left as a symbol of its own. Literals such as "\x1F"
    // "c" are split because a hex escape takes every hex digit that follows, and 'c' would become
    // part of it.
    const TCase cases[] = {
        {"numbers", "abc 123 4.5e-3", {{"abc", 11}, {"123", 3}, {"4.5e-3", 4}}},
        {"dot then letter", "12.x", {{"12", 4}, {".", 1}, {"x", 11}}},
        {"exponent without digits", "1e+", {{"1e+", 4}}},
        {"exponent after the dot", "1.e5 2E3", {{"1.e5", 4}, {"2E3", 4}}},
        {"ident", "_a1 B2", {{"_a1", 11}, {"B2", 11}}},
        {"tab is a token, controls are blanks", "a\tb\x01\x1F" "c", {{"a", 11}, {"\t", 9}, {"b", 11}, {"c", 11}}},
        {"ideographic space", "\x81\x40" "a", {{"\x81\x40", 12}, {"a", 11}}},
        {"doubled apostrophe", "'it''s' x", {{"'it''s'", 24}, {"x", 11}}, {.Quotes = true}},
        {"double quotes", "\"a\"\"b\" \"c", {{"\"a\"\"b\"", 25}, {"\"c", 25}}, {.Quotes = true}},
        {"quote over a trail that looks like a quote", "'\x81\x27'", {{"'\x81\x27'", 24}}, {.Quotes = true}},
        {"the base parser only continues quotes", "'a'", {{"'", 1}, {"a", 11}, {"'", 1}}},
        {"kana symbols and kana", "\xA1\xA5\xA6\xDF", {{"\xA1", 19}, {"\xA5", 19}, {"\xA6\xDF", 20}}},
        {"full-width digits", "\x82\x4F\x81\x43\x82\x58\x82\x4E", {{"\x82\x4F\x81\x43\x82\x58", 14}, {"\x82\x4E", 12}}},
        {"full-width letters", "\x82\x60\x82\x79\x82\x81\x82\x9A\x82\x80", {{"\x82\x60\x82\x79\x82\x81\x82\x9A", 15}, {"\x82\x80", 12}}},
        {"before the letters", "\x82\x59\x82\x5F\x82\x7A\x82\x9B\x82\x9E", {{"\x82\x59", 12}, {"\x82\x5F", 12}, {"\x82\x7A", 12}, {"\x82\x9B", 12}, {"\x82\x9E", 12}}},
        {"hiragana with long vowel", "\x82\x9F\x81\x5B\x82\xF1\x82\xF2", {{"\x82\x9F\x81\x5B\x82\xF1", 16}, {"\x82\xF2", 12}}},
        {"katakana with long vowel", "\x83\x40\x81\x5B\x83\x96\x83\x97", {{"\x83\x40\x81\x5B\x83\x96", 17}, {"\x83\x97", 12}}},
        {"kanji", "\x88\x9F\xE0\x40\xFC\x40" "a", {{"\x88\x9F\xE0\x40\xFC\x40", 18}, {"a", 11}}},
        {"symbols", "$(", {{"$", 1}, {"(", 1}}},
        {"line comment", "x -- y", {{"x", 11}, {"-- y", 7}}, {.Commenter = "--"}},
        {"mail off", "ab@c.de", {{"ab", 11}, {"@", 1}, {"c", 11}, {".", 1}, {"de", 11}}},
        {"mail on", "ab@c.de x", {{"ab@c.de", 22}, {"x", 11}}, {.Mail = true}},
        {"mail without a dot", "ab@cd", {{"ab", 11}, {"@", 1}, {"cd", 11}}, {.Mail = true}},
        {"url on", "http://a.b/c?d=1 x", {{"http://a.b/c?d=1", 21}, {"x", 11}}, {.Url = true}},
        {"url is case-sensitive", "HTTP:x", {{"HTTP", 11}, {":", 1}, {"x", 11}}, {.Url = true}},
        {"bracket closes on the row", "a /* b */ c", {{"a", 11}, {"/* b */", 6}, {"c", 11}}},
    };
    auto fountain = NewParserFountain();
    AddParserBracket(*fountain, "/*", "*/");
    for (const TCase& c : cases) {
        fountain->Options = c.Options;
        auto parser = fountain->CreateParser();
        EXPECT_EQ(Scan(*parser, c.Row), c.Tokens) << c.Name;
    }
}

TEST(FountainParser, PlatformCharAndEntityAtTheirEdges)
{
    auto fountain = NewParserFountain();
    TTestParser parser(fountain.get(), fountain->Options);
    // Neighbouring values sit on either side of each limit: 88 9E is still kind 42 and 88 9F is
    // already kind 18, and a trail byte of 3F is just below the first accepted one, 40. Both
    // outcomes take two bytes.
    const std::pair<std::string, int> chars[] = {
        {"\x85\x3F", 18}, {"\x85\x40", 42}, {"\x88\x9E", 42}, {"\x88\x9F", 18}, {"\xEB\x3F", 18},
        {"\xEB\x40", 42}, {"\xEF\xFC", 42}, {"\xF0\x3F", 18}, {"\xF0\x40", 42}, {"\xFC\xFC", 42},
    };
    for (const auto& [text, kind] : chars)
        EXPECT_EQ(parser.Run(text, &TFountainParser::PlatformCharProc), std::make_pair(kind, 2)) << int((unsigned char)text[0]);
    // A known name closed by ';' is kind 41 and includes the semicolon, in either case of letters.
    // Otherwise the '&' and the letters behind it become an identifier and the rest is left:
    // "&zz;" takes 3 bytes and "&ampx;" takes 5, both stopping before the ';'.
    const std::pair<std::string, std::pair<int, int>> entities[] = {
        {"&amp;x", {41, 5}}, {"&AMP;", {41, 5}}, {"&apos;", {41, 6}}, {"&nbsp;", {41, 6}},
        {"&yuml;", {41, 6}}, {"&Yuml;", {41, 6}}, {"&ampx;", {11, 5}}, {"&amp ", {11, 4}}, {"&zz;", {11, 3}},
    };
    for (const auto& [text, result] : entities)
        EXPECT_EQ(parser.Run(text, &TFountainParser::EntityProc), result) << text;
}

TEST(FountainParser, ReserveWordsAnswerAsTheListFinds)
{
    auto fountain = NewParserFountain();
    TStringList words;
    words.SetCommaText("select,From,\x82\x60\x82\x81," "\x8A\xBF\x8E\x9A,\x83\x9F\x83\xB6,\x84\x40\x84\x60,\x84\x4E\x84\x4F");
    fountain->SetReserveWordList(&words);
    // Besides plain words there are prefixes and extensions ("selec", "selects") and double-byte
    // words with the case of their letters changed, including Greek and Cyrillic, where folding
    // case byte by byte could go wrong.
    const std::string tokens[] = {"select", "SELECT", "Select", "from", "FROM", "selects", "selec",
                                  "\x82\x60\x82\x81", "\x82\x81\x82\x60", "\x82\x60\x82\x60", "\x8A\xBF\x8E\x9A",
                                  "\x8A\xBF", "where", "\x83\xBF\x83\xD6", "\x84\x70\x84\x91", "\x84\x7E\x84\x80",
                                  "\x84\x40\x84\x91", "\x83\x9F\x83\xD6"};
    for (bool caseSensitive : {false, true}) {
        fountain->ReserveWordList()->SetCaseSensitive(caseSensitive);
        for (const std::string& t : tokens) {
            int index;
            // The list's own Find is the yardstick, so the test demands the same answer from both
            // rather than a fixed one, with and without case.
            EXPECT_EQ(fountain->IsReserveWord(t), fountain->ReserveWordList()->Find(t, index))
                << t << (caseSensitive ? " with case" : "");
        }
    }
    fountain->ReserveWordList()->SetCaseSensitive(false);
    EXPECT_FALSE(fountain->IsReserveWord("where"));
    // The word goes into the list without another SetReserveWordList. The same lookup has just
    // answered false, so an answer or index remembered from before the Add would fail here.
    fountain->ReserveWordList()->Add("WHERE");
    EXPECT_TRUE(fountain->IsReserveWord("where")) << "a word added straight to the list";
}

// Rows of a text with a fountain whose parser runs the passes.
class FountainRows : public AttachedRows
{
protected:
    // The fountain member is built before this body runs, so the editor can be given it here.
    // BracketsFull makes the passes follow an open bracket through all rows instead of stopping at
    // a limited reach.
    FountainRows()
    {
        AddParserBracket(*fountain, "/*", "*/");
        editor.Fountain = fountain.get();
        editor.BracketsFull = true;
    }
    // The tokens of a row scanned from its stored state.
    TTokens RowTokens(int Row)
    {
        // A fresh parser knows nothing of the rows above, so whatever continues into this row must
        // come from its stored state.
        auto parser = fountain->CreateParser();
        TTokens tokens = Scan(*parser, rows->Text(Row), rows->RowAttributeData(Row));
        return tokens;
    }

    std::unique_ptr<TParserFountain> fountain = NewParserFountain();
};

TEST_F(FountainRows, BracketGoesOnIntoTheNextRow)
{
    lines.SetText("/* x\r\ny */ z\r\n\r\nw\r\n");
    EXPECT_EQ(rows->BracketIndex(0), -1);
    // BracketIndex(Row) is the state at the start of the row: row 0 opens the bracket yet still
    // has -1, and row 1 is the first to show 0.
    EXPECT_EQ(rows->BracketIndex(1), 0);
    EXPECT_EQ(RowTokens(1), (TTokens{{"y */", 6}, {"z", 11}}));
    EXPECT_EQ(rows->BracketIndex(2), -1);
    EXPECT_EQ(rows->BracketIndex(3), -1) << "a blank row passes its state on";
}

TEST_F(FountainRows, BlankRowPassesItsStateOn)
{
    lines.SetText("/* x\r\n   \r\ny */\r\n");
    EXPECT_EQ(rows->BracketIndex(1), 0);
    EXPECT_EQ(rows->BracketIndex(2), 0);
    EXPECT_EQ(RowTokens(2), (TTokens{{"y */", 6}}));
}

TEST_F(FountainRows, WrappedRows)
{
    struct TCase
    {
        const char* Name;
        std::string Line;
        int Row; // the row whose starting state is checked
        int Continued;
        int Remain;
        TTokens Tokens;
    };
    // Rows break at 20 bytes here. In the first case 17 digits and "abc" fill row 0, so 4 bytes of
    // the identifier remain. An unclosed string stores 0, because its end is still to be looked
    // for. In the last case row 1 begins with the second half of a doubled quote: the stored 4
    // covers "' x'", since a fresh scan would take that first quote for the closing one.
    const TCase cases[] = {
        {"identifier cut after 3 of 7 bytes", std::string(17, '1') + "abcdefg", 1, 11, 4, {{"defg", 11}}},
        {"closing delimiter cut between its bytes", "/* " + std::string(16, 'x') + "*/ y", 1, 6, 1, {{"/", 6}, {"y", 11}}},
        {"open quoted string cut: rescanned", std::string(15, '1') + " 'abcdefg y", 1, 24, 0, {{"defg y", 24}}},
        {"doubled quote cut: the rest taken whole", std::string(15, '1') + " 'ab'' x' y", 1, 24, 4, {{"' x'", 24}, {"y", 11}}},
    };
    fountain->Options.Quotes = true;
    rows->SetWordWrap(true);
    for (const TCase& c : cases) {
        lines.SetText(c.Line + "\r\nnext\r\n");
        ASSERT_EQ(rows->RowKind(0), rkWrapped) << c.Name << ": " << rows->Text(0);
        EXPECT_EQ(rows->ContinuedToken(c.Row), c.Continued) << c.Name << ": " << rows->Text(0) << "|" << rows->Text(1);
        EXPECT_EQ(rows->RemainLength(c.Row), c.Remain) << c.Name;
        EXPECT_EQ(RowTokens(c.Row), c.Tokens) << c.Name;
        // The last row is the "next" line. It must start with no continued token, since what the
        // wrap carries over belongs to the line that was cut.
        int next = rows->Count() - 1;
        EXPECT_EQ(rows->ContinuedToken(next), 0) << c.Name;
        EXPECT_EQ(RowTokens(next), (TTokens{{"next", 11}})) << c.Name;
    }
}

TEST_F(FountainRows, CommentCutByTheWrapEndsAtTheLineEnd)
{
    fountain->Options.Commenter = "--";
    rows->SetWordWrap(true);
    // The comment has 53 bytes, so at 20 a row it fills three rows (20, 20 and 13), and the "x"
    // line is the fourth.
    lines.SetText("-- " + std::string(50, 'a') + "\r\nx\r\n");
    ASSERT_GE(rows->Count(), 4);
    const int last = rows->Count() - 1;
    for (int r = 1; r < last; ++r)
        EXPECT_EQ(rows->ContinuedToken(r), tkComment) << r;
    EXPECT_EQ(rows->ContinuedToken(last), 0);
    EXPECT_EQ(RowTokens(last), (TTokens{{"x", 11}}));
}

TEST_F(FountainRows, LongRemainderKeepsItsLowByte)
{
    rows->WrapOption().SetWrapByte(400);
    rows->SetWordWrap(true);
    // Row 0 takes the 390 digits and 10 letters, which leaves 300 letters for row 1. The stored
    // length holds one byte, so 300 becomes 44. The colouring does not suffer, as the 44 letters
    // and the 256 scanned anew have the same kind.
    lines.SetText(std::string(390, '1') + std::string(310, 'a') + " more\r\n");
    ASSERT_EQ(rows->RowKind(0), rkWrapped);
    ASSERT_EQ(rows->Text(0).size(), 400u);
    EXPECT_EQ(rows->ContinuedToken(1), tkIdent);
    EXPECT_EQ(rows->RemainLength(1), 300 & 255);
    // The stored 44 bytes go on as the identifier; the rest of it is scanned anew.
    EXPECT_EQ(RowTokens(1), (TTokens{{std::string(44, 'a'), tkIdent}, {std::string(256, 'a'), tkIdent}, {"more", tkIdent}}));
}

TEST_F(FountainRows, CommentOverAThousandRows)
{
    for (bool full : {true, false}) {
        editor.BracketsFull = full;
        std::string text = "/* open\r\n";
        for (int i = 1; i < 1000; ++i)
            text += "row\r\n";
        lines.SetText(text);
        // The reach without BracketsFull is two screens of rows, so it depends on the machine's
        // screen height. The assertion below keeps row 999 beyond it; otherwise the -2 expected
        // there, for a row not parsed yet, would not hold.
        const int reach = 2 * (GetSystemMetrics(SM_CYSCREEN) / editor.RowHeight());
        ASSERT_LT(reach + 1, 999);
        EXPECT_EQ(rows->BracketIndex(reach), 0) << full;
        EXPECT_EQ(rows->BracketIndex(999), full ? 0 : -2) << full << ": rows beyond the reach wait for painting";

        // Closing the bracket in row 0 must undo the state already stored in the rows below, not
        // just in the row that follows.
        lines.SetStrings(0, "/* closed */");
        EXPECT_EQ(rows->BracketIndex(1), -1) << full;
        EXPECT_EQ(rows->BracketIndex(reach), -1) << full;

        // The two new lines are rows 1000 and 1001. They lie beyond the reach, yet the state of
        // the second must be right at once in both modes.
        lines.Add("/* x");
        lines.Add("y");
        EXPECT_EQ(rows->BracketIndex(1001), 0) << full;
        EXPECT_EQ(RowTokens(1001), (TTokens{{"y", 6}})) << full;
    }
}

TEST_F(FountainRows, PassAfterAnEditStopsAtTheFirstUnchangedRow)
{
    int parsed = 0;
    fountain->Options.ParsedRows = &parsed;
    std::string text;
    for (int i = 0; i < 300; ++i)
        text += "row " + std::to_string(i) + "\r\n";
    lines.SetText(text);
    EXPECT_GE(parsed, 300);
    // Reset just before the edit, so the count covers that edit's passes alone and not the 300 or
    // more rows parsed by SetText.
    parsed = 0;
    lines.SetStrings(100, "row 100x");
    // Row 99 for the starting state, then the rebuilt rows 100 and 101 (an edit rebuilds the
    // next line too); row 102 kept its state and ends the pass.
    EXPECT_EQ(parsed, 3);
    parsed = 0;
    // The unclosed bracket changes the starting state of the rows below, so the pass finds no
    // unchanged row to stop at and runs on.
    lines.SetStrings(100, "row /* 100");
    EXPECT_GT(parsed, 10);
    EXPECT_EQ(rows->BracketIndex(101), 0);
}

TEST(FountainParserMends, LeadByteAtTheEndOfTheText)
{
    auto fountain = NewParserFountain();
    AddParserBracket(*fountain, "/*", "*/");
    fountain->Options.Quotes = true;
    // The prefixes put the lone lead byte in four places: at a token start, in an open string, in
    // an open bracket and right behind a complete kanji.
    const std::string prefixes[] = {"a ", "'a", "/* a", "\x88\x9F"};
    const unsigned char leads[] = {0x81, 0x82, 0x83, 0x84, 0x87, 0x88, 0x9F, 0xE0, 0xFC};
    for (const std::string& prefix : prefixes)
        for (unsigned char lead : leads) {
            const std::string text = prefix + char(lead);
            TTextBeforeNoAccess guarded(text);
            auto parser = fountain->CreateParser();
            parser->Start(guarded.View(), {});
            int end = 0;
            while (int kind = parser->NextToken()) {
                EXPECT_LE(parser->TokenStart() + parser->TokenLength(), int(text.size())) << prefix << int(lead);
                end = parser->TokenStart() + parser->TokenLength();
                // At a token start a lead byte without its trail must be a symbol of one byte.
                // After the other prefixes it may belong to the token already open, so just the
                // bounds are checked there.
                if (prefix == "a ")
                    EXPECT_TRUE(parser->TokenString() == "a" || (parser->TokenLength() == 1 && kind == tkSymbol))
                        << int(lead) << " gave kind " << kind;
            }
            // The last token has to end exactly at the end of the text: the lone byte may be
            // neither dropped nor paired with a byte behind the text.
            EXPECT_EQ(end, int(text.size())) << prefix << int(lead);
        }
    // A remaining length longer than the text is cut at its end.
    TTextBeforeNoAccess guarded("ab");
    auto parser = fountain->CreateParser();
    TRowAttributeData state;
    state.ContinuedToken = tkIdent;
    state.RemainLength = 200;
    parser->Start(guarded.View(), state);
    EXPECT_EQ(parser->NextToken(), tkIdent);
    EXPECT_EQ(parser->TokenLength(), 2);
}

TEST_F(FountainRows, BracketOpenAtTheEndOfAWrappedLineStaysOpen)
{
    rows->SetWordWrap(true);
    // Wrapped at 20, the first text has its bracket open over rows of 20 and 13 bytes. In the
    // second the bracket comes from the line before, and a line of 50 bytes without any delimiter
    // has to pass it on.
    const std::string texts[] = {
        "/* " + std::string(30, 'a') + "\r\nx */\r\n",
        "/* start\r\n" + std::string(50, 'a') + "\r\nx */\r\n",
    };
    for (const std::string& text : texts) {
        lines.SetText(text);
        const int last = rows->Count() - 1;
        EXPECT_EQ(RowTokens(last), (TTokens{{"x */", 6}})) << text;
        for (int r = 1; r < last; ++r)
            EXPECT_EQ(rows->BracketIndex(r), 0) << text << " row " << r;
    }
}

TEST_F(FountainRows, DamagedPairDoesNotStopTheRow)
{
    EXPECT_EQ(Scan(*fountain->CreateParser(), "\x82\x20/* x"), (TTokens{{"\x82", 12}, {"/* x", 6}}));
    EXPECT_EQ(Scan(*fountain->CreateParser(), "\x83\xF1 y"), (TTokens{{"\x83", 12}, {"\xF1", 18}, {"y", 11}}));
    lines.SetText("\x82\x20/* x\r\ny */ z\r\n");
    EXPECT_EQ(rows->BracketIndex(1), 0);
    EXPECT_EQ(RowTokens(1), (TTokens{{"y */", 6}, {"z", 11}}));
}

TEST_F(FountainRows, EmptyBracketDelimitersAreNoBrackets)
{
    fountain->Brackets()->Clear();
    fountain->Brackets()->Add();              // both delimiters empty
    AddParserBracket(*fountain, "--", "");          // a line comment meant
    AddParserBracket(*fountain, "", "*)");
    AddParserBracket(*fountain, "/*", "*/");
    std::string text;
    for (int i = 0; i < 60; ++i)
        text += "a -- b /* c */ d\r\n";
    lines.SetText(text);
    EXPECT_EQ(RowTokens(59), (TTokens{{"a", 11}, {"-", 1}, {"-", 1}, {"b", 11}, {"/* c */", 6}, {"d", 11}}));
    EXPECT_EQ(rows->BracketIndex(59), -1);

    // A stored index the collection no longer has counts as outside brackets.
    TRowAttributeData state;
    state.BracketIndex = 9;
    EXPECT_EQ(Scan(*fountain->CreateParser(), "e */", state), (TTokens{{"e", 11}, {"*", 1}, {"/", 1}}));
}

TEST(FountainParserMends, MailTestIsLinear)
{
    auto fountain = NewParserFountain();
    fountain->Options.Mail = true;
    // A mail address may contain digits and commas, so the first one starts at the "1". "x@y,z"
    // has no dot behind the "@" and falls apart into its tokens.
    EXPECT_EQ(Scan(*fountain->CreateParser(), "1,a@b.c x@y,z ab@cd.e"),
              (TTokens{{"1,a@b.c", 22}, {"x", 11}, {"@", 1}, {"y", 11}, {",", 1}, {"z", 11}, {"ab@cd.e", 22}}));
    std::string row;
    // Every byte of this row is a token and could also be part of an address. Testing the rest of
    // the run anew at each of the 60000 tokens would read about 1.8 billion bytes.
    for (int i = 0; row.size() < 60000; ++i)
        row += std::to_string(i % 10) + ",";
    auto parser = fountain->CreateParser();
    TTokens tokens = Scan(*parser, row);
    EXPECT_EQ(tokens.size(), row.size());
    EXPECT_LE(parser->MailBytesTested(), row.size() + 1)
        << "a run without \"@\" is tested once, not from each of its tokens";
}

// A text of random code page 932 lines of code: words, numbers, quotes, comments, brackets,
// double-byte text of every class, half-width kana, TABs, lone lead bytes and NULs at line ends.
std::string RandomText(std::mt19937& Random, bool Pascal, int Lines)
{
    auto pick = [&Random](auto... Items) {
        const char* items[] = {Items...};
        return std::string(items[Random() % sizeof...(Items)]);
    };
    auto word = [&Random] {
        std::string w(1 + Random() % 8, 'a');
        // The first 53 characters of the set are the letters and the underscore, and the last ten
        // are digits. The first character always compares equal to w[0] and so draws from the 53,
        // which keeps a word from starting with a digit.
        for (char& c : w)
            c = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ_0123456789"[Random() % (c == w[0] ? 53 : 63)];
        return w;
    };
    std::string text;
    for (int l = 0; l < Lines; ++l) {
        std::string line;
        const int items = Random() % 12;
        for (int i = 0; i < items; ++i) {
            // Values 8 to 13 fall to the default, so plain words make up six of fourteen items on
            // average.
            switch (Random() % 14) {
            case 0: line += pick("select", "FROM", "where", "begin", "End", "procedure"); break;
            case 1: line += std::to_string(Random() % 100000) + pick("", ".5", ".25e-3", "e+7", "."); break;
            case 2: line += "'" + word() + pick("", "''", "'' x") + "'"; break;
            case 3: line += Pascal ? pick("{ ", "(* ", "} ", "*) ", "// ") : pick("/* ", "*/ ", "-- ", "\" "); break;
            case 4: line += pick("\x8A\xBF\x8E\x9A", "\x82\xA0\x82\xA2\x81\x5B", "\x83\x41\x83\x43", "\x82\x60\x82\x81",
                                 "\x82\x4F\x82\x50", "\x81\x40", "\x81\x41\x81\x42", "\x83\x97\x83\xBF", "\x84\x40", "\xEA\x9F"); break;
            case 5: line += pick("\xB1\xB2\xB3", "\xA1", "\xA4\xDE"); break;
            case 6: line += "\t"; break;
            case 7: line += Pascal ? pick("#13#10", "#$0D", "$FF") : pick("(", ")", ",", ";", "="); break;
            default: line += word(); break;
            }
            // One separator in five is empty, so items also run into each other and form tokens
            // that the single cases do not list.
            line += pick(" ", " ", " ", "", "  ");
        }
        if (Random() % 10 == 0)
            line += pick("\x81", "\x82", "\x83", "\x88", "\xE0", "\xFC", std::string(1, '\0').c_str());
        // Added as a std::string of one byte, because the C strings that pick handles end at a
        // NUL.
        if (Random() % 20 == 0)
            line += std::string(1, '\0');
        text += line + "\r\n";
    }
    return text;
}

// Rows with their own recording editor whose parser is a fountain's.
struct TParsedRows
{
    TParsedRows(TFountain* Fountain, int WrapByte)
    {
        // The fountain is set before the rows are attached and before any text arrives, so the
        // first pass already runs with its parser.
        editor.Fountain = Fountain;
        editor.BracketsFull = true;
        rows->Attach(&editor);
        if (WrapByte) {
            rows->WrapOption().SetWrapByte(WrapByte);
            rows->SetWordWrap(true);
        }
    }
    // Detached while both the editor and the rows still exist; the members are destroyed after
    // this body.
    ~TParsedRows() { rows->Detach(&editor); }

    std::shared_ptr<TEditorScreenStrings> rows = std::make_shared<TEditorScreenStrings>();
    TRecordingEditor editor;
    TEditorStrings lines{&editor, rows};
};

// The kinds painting would give each byte of each logical line: every row is scanned from its
// stored state, a wrapped row with the next row's text behind it, up to its own end. 0 for a
// byte no token covers; reserved words count as kind 8.
std::vector<std::string> PaintedKinds(TFountain& Fountain, const TEditorScreenStrings& Rows, const std::string& Where)
{
    // Begins with one empty line, and each row that ends a line appends another. A text whose last
    // row is not wrapped therefore yields one entry more than it has lines.
    std::vector<std::string> lines(1);
    auto parser = Fountain.CreateParser();
    for (int r = 0; r < Rows.Count(); ++r) {
        std::string text(Rows.Text(r));
        const size_t L = text.size();
        // With the next row's text behind it, a token cut by the wrap can be recognised as the
        // token it is in the whole line.
        if (Rows.RowKind(r) == rkWrapped && r + 1 < Rows.Count())
            text += Rows.Text(r + 1);
        TTextBeforeNoAccess guarded(text);
        std::string kinds(L, '\0');
        parser->Start(guarded.View(), Rows.RowAttributeData(r));
        int last = 0;
        while (int kind = parser->NextToken()) {
            const int start = parser->TokenStart(), end = start + parser->TokenLength();
            // A token that starts in the borrowed text belongs to the next row, which is scanned
            // on its own turn.
            if (start >= int(L))
                break;
            EXPECT_GE(parser->TokenLength(), 1) << Where << " row " << r;
            EXPECT_GE(start, last) << Where << " row " << r << ": tokens overlap";
            EXPECT_LE(end, int(text.size())) << Where << " row " << r;
            last = end;
            // A parser may return the reserved kind itself or leave it to IsReserveWord; both are
            // stored as the same kind so that they compare equal.
            const char c = char(kind == tkReserved || parser->IsReserveWord() ? tkReserved : kind);
            // Clipped to the row's own length, since the token may reach into the borrowed text.
            for (int i = start; i < std::min(end, int(L)); ++i)
                kinds[i] = c;
        }
        lines.back() += kinds;
        if (Rows.RowKind(r) != rkWrapped)
            lines.emplace_back();
    }
    return lines;
}

// Random texts, each parsed unwrapped and wrapped at 20, 37 and 80: every byte but a blank
// paints as in the unwrapped line.
void ExpectWrappedRowsColourAsTheirLine(TFountain& Sql, TFountain& Pascal, unsigned Start)
{
    std::mt19937 random(Start);
    // The fixed start value gives the same sequence of random numbers on each run, so a failure
    // reported by round and wrap can be repeated.
    for (int round = 0; round < 40; ++round) {
        const bool isPascal = round % 2;
        TFountain& fountain = isPascal ? Pascal : Sql;
        const std::string text = RandomText(random, isPascal, 60);
        // A wrap byte of 0 leaves word wrap off, so each row is one whole line and its row number
        // is also the index into the painted lines.
        TParsedRows plain(&fountain, 0);
        plain.lines.SetText(text);
        const std::vector<std::string> expected = PaintedKinds(fountain, *plain.rows, "unwrapped");
        for (int wrapByte : {20, 37, 80}) {
            TParsedRows wrapped(&fountain, wrapByte);
            wrapped.lines.SetText(text);
            const std::string where = "round " + std::to_string(round) + " wrap " + std::to_string(wrapByte);
            const std::vector<std::string> got = PaintedKinds(fountain, *wrapped.rows, where);
            ASSERT_EQ(got.size(), expected.size()) << where;
            for (size_t l = 0; l < size_t(plain.rows->Count()); ++l) {
                const std::string line(plain.rows->Text(int(l)));
                ASSERT_EQ(got[l].size(), line.size()) << where;
                for (size_t i = 0; i < line.size(); ++i) {
                    const auto b = static_cast<unsigned char>(line[i]);
                    if (b == 0)
                        break; // the scan of the line ends at its NUL
                    // Blanks may be covered by a token in one layout and not in the other, which
                    // paints no differently. A TAB is a token of its own and is compared.
                    if (b <= 0x20 && b != '\t')
                        continue;
                    if (got[l][i] != expected[l][i]) {
                        // Reports the first difference in a line and moves on to the next, as one
                        // wrong token would otherwise be reported for each of its bytes.
                        ADD_FAILURE() << where << " line " << l << " byte " << i << ": " << int(got[l][i]) << " for "
                                      << int(expected[l][i]) << " in [" << line << "]";
                        break;
                    }
                }
            }
        }
    }
}

TEST(FountainParserGenerated, WrappedRowsColourAsTheirLine)
{
    auto sql = NewParserFountain();
    sql->Options.Commenter = "--";
    sql->Options.Quotes = true;
    AddParserBracket(*sql, "/*", "*/");
    // Opening and closing delimiters are the same here. The parser tests brackets before quotes,
    // so '"' opens this bracket, which can run over line ends, and not a quoted string.
    AddParserBracket(*sql, "\"", "\"");
    auto pas = NewParserFountain();
    pas->Options.Commenter = "//";
    pas->Options.Quotes = true;
    AddParserBracket(*pas, "{", "}");
    AddParserBracket(*pas, "(*", "*)");
    TStringList words;
    words.SetCommaText("select,from,where,begin,end,procedure");
    sql->SetReserveWordList(&words);
    pas->SetReserveWordList(&words);
    ExpectWrappedRowsColourAsTheirLine(*sql, *pas, 34);
}

// The editor fountain with the settings of the colouring benchmark.
TEST(FountainParserGenerated, EditorFountainWrappedRowsColourAsTheirLine)
{
    std::unique_ptr<TEditorFountain> sql(CreateStoreComponent<TEditorFountain>(nullptr));
    sql->SetCommenter("--");
    sql->SetQuotation("'");
    AddParserBracket(*sql, "/*", "*/");
    AddParserBracket(*sql, "\"", "\"");
    std::unique_ptr<TEditorFountain> pas(CreateStoreComponent<TEditorFountain>(nullptr));
    pas->SetCommenter("//");
    pas->SetQuotation("'");
    // Control codes and the hex prefix match the "#13#10", "#$0D" and "$FF" items that RandomText
    // puts into its Pascal lines.
    pas->SetControlCode(true);
    pas->SetHexPrefix("$");
    AddParserBracket(*pas, "{", "}");
    AddParserBracket(*pas, "(*", "*)");
    TStringList words;
    words.SetCommaText("select,from,where,begin,end,procedure");
    sql->SetReserveWordList(&words);
    pas->SetReserveWordList(&words);
    // Another start value than the test above, so this fountain gets different random texts.
    ExpectWrappedRowsColourAsTheirLine(*sql, *pas, 35);
}

} // namespace
