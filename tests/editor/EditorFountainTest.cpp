// The editor's own fountain: its colours, the colour walks over them, bracket colours and
// storage of its settings.
#include "editor/EditorFountain.h"

#include "framework/Streaming.h"
#include "TextModelTestSupport.h"
#include "framework/SysUtils.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

// The fountain lives until the end of the test. Objects that point to it, such as NotifierCount,
// are declared after it so that they are destroyed first.
std::unique_ptr<TEditorFountain> NewEditorFountain()
{
    return std::unique_ptr<TEditorFountain>(CreateStoreComponent<TEditorFountain>(nullptr));
}

// Pairs a colour's name, used in failure messages, with its getter. Get wraps a pointer to a
// member function, so it is called with the colours object as its argument.
struct NamedColor
{
    const char* Name;
    std::function<TFountainColor*(TEditorColors*)> Get;
};

// The eleven colours, as published.
const NamedColor AllColors[] = {
    {"Ank", &TEditorColors::Ank},       {"Comment", &TEditorColors::Comment}, {"DBCS", &TEditorColors::DBCS},
    {"Hit", &TEditorColors::Hit},       {"Int", &TEditorColors::Int},         {"Mail", &TEditorColors::Mail},
    {"Reserve", &TEditorColors::Reserve}, {"Select", &TEditorColors::Select}, {"Str", &TEditorColors::Str},
    {"Symbol", &TEditorColors::Symbol}, {"Url", &TEditorColors::Url},
};

// The SetAll functions pass over these two: the marks for selected and found text keep their own
// look when the text colours change together.
bool LeftOutOfSetAll(const std::string& Name)
{
    return Name == "Select" || Name == "Hit";
}

// Counts the calls of a fountain's notifier.
struct NotifierCount
{
    // The handler is registered under this and captures it, so the object must stay where it was
    // built and must go before the fountain, which the destructor still uses. Only changes made
    // after construction are counted, which is why tests create it once their setup is done.
    explicit NotifierCount(TEditorFountain* AFountain) : Fountain(AFountain)
    {
        Fountain->Notifier()->AddHandler(this, [this](TObject*) { ++Count; });
    }
    ~NotifierCount() { Fountain->Notifier()->RemoveHandler(this); }
    TEditorFountain* Fountain;
    int Count = 0;
};

TEST(EditorColors, ANewObjectHasSelectNavyOnWhiteAndNothingElseSet)
{
    auto fountain = NewEditorFountain();
    TEditorColors alone;
    // Reserve belongs to the fountain, so a colours object without one has none to give. The loop
    // below skips that null.
    EXPECT_EQ(alone.Reserve(), nullptr);
    for (TEditorColors* colors : {&alone, fountain->Colors()})
        for (const auto& c : AllColors) {
            TFountainColor* color = c.Get(colors);
            if (!color)
                continue;
            SCOPED_TRACE(c.Name);
            bool select = std::string(c.Name) == "Select";
            EXPECT_EQ(color->BkColor(), select ? clNavy : clNone);
            EXPECT_EQ(color->Color(), select ? clWhite : clNone);
            EXPECT_EQ(color->Style(), 0u);
        }
    // The same object, not a copy: a change through either path shows in both.
    EXPECT_EQ(fountain->Colors()->Reserve(), fountain->Reserve());
    EXPECT_EQ(fountain->Colors()->GetOwner(), fountain.get());
}

// One SetAll function and the test for its effect. Changed looks only at the attribute that Run
// sets, so a single test body serves text colour, background and style.
struct SetAllCase
{
    const char* Name;
    std::function<void(TEditorFountain*)> Run;
    std::function<bool(TFountainColor*)> Changed;
};

class EditorFountainSetAll : public testing::TestWithParam<SetAllCase>
{
};

TEST_P(EditorFountainSetAll, ChangesEveryColourButSelectAndHitWithOneNotification)
{
    auto fountain = NewEditorFountain();
    NotifierCount changes(fountain.get());
    GetParam().Run(fountain.get());
    // Nine colours change but the notifier fires once, so the setter has to hold back the single
    // notifications and send one at the end.
    EXPECT_EQ(changes.Count, 1);
    for (const auto& c : AllColors) {
        SCOPED_TRACE(c.Name);
        // Comparing the two flags checks both directions: the nine colours must have changed, and
        // Select and Hit must not have.
        EXPECT_EQ(GetParam().Changed(c.Get(fountain->Colors())), !LeftOutOfSetAll(c.Name));
    }
    EXPECT_EQ(fountain->Colors()->Select()->BkColor(), clNavy);
    EXPECT_EQ(fountain->Colors()->Select()->Color(), clWhite);
}

INSTANTIATE_TEST_SUITE_P(
    Masks, EditorFountainSetAll,
    testing::Values(
        SetAllCase{"Color", [](TEditorFountain* F) { F->SetAllColor(clRed); },
                   [](TFountainColor* C) { return C->Color() == clRed; }},
        SetAllCase{"BkColor", [](TEditorFountain* F) { F->SetAllBkColor(clRed); },
                   [](TFountainColor* C) { return C->BkColor() == clRed; }},
        SetAllCase{"Style", [](TEditorFountain* F) { F->SetAllStyle(fsBold | fsItalic); },
                   [](TFountainColor* C) { return C->Style() == (fsBold | fsItalic); }}),
    [](const testing::TestParamInfo<SetAllCase>& Info) { return std::string(Info.param.Name); });

TEST(EditorColors, AssignCopiesAllElevenWithOneNotification)
{
    auto source = NewEditorFountain();
    auto target = NewEditorFountain();
    // Gives each colour its own value, 0x100 to 0x10A, so two colours swapped by the copy are
    // noticed. The values follow the order of AllColors; Reserve is at index 6, hence the 0x106
    // below, and reordering the table changes that number.
    for (size_t i = 0; i < std::size(AllColors); ++i)
        AllColors[i].Get(source->Colors())->SetColor(static_cast<TColor>(0x100 + i));
    NotifierCount changes(target.get());
    target->SetColors(source->Colors());
    EXPECT_EQ(changes.Count, 1);
    for (size_t i = 0; i < std::size(AllColors); ++i) {
        SCOPED_TRACE(AllColors[i].Name);
        EXPECT_EQ(AllColors[i].Get(target->Colors())->Color(), static_cast<TColor>(0x100 + i));
    }
    // Reserve is the fountain's own colour, so the parser sees it.
    EXPECT_EQ(target->Reserve()->Color(), static_cast<TColor>(0x106));
}

TEST(EditorBrackets, SettersChangeEveryItemWithOneNotification)
{
    auto fountain = NewEditorFountain();
    TEditorBracketCollection* brackets = fountain->EditorBrackets();
    ASSERT_NE(brackets, nullptr);
    for (const char* left : {"/*", "{", "(*"})
        static_cast<TFountainBracketItem*>(brackets->Add())->SetLeftBracket(left);
    // Created after the three items are added, so adding them is not counted.
    NotifierCount changes(fountain.get());
    brackets->SetColor(clRed);
    brackets->SetBkColor(clNavy);
    brackets->SetStyle(fsUnderline);
    // One notification for each setter call, not for each item: three calls on three items give 3,
    // not 9.
    EXPECT_EQ(changes.Count, 3);
    for (int i = 0; i < brackets->Count(); ++i) {
        TFountainColor* color = brackets->Items(i)->ItemColor();
        EXPECT_EQ(color->Color(), clRed);
        EXPECT_EQ(color->BkColor(), clNavy);
        EXPECT_EQ(color->Style(), fsUnderline);
    }
}

// Sets plain properties and colours of nested objects, writes the component to a stream and reads
// it into a new fountain. Select is left alone in the source and must still have its navy
// background in the target.
TEST(EditorFountain, ItsSettingsTravelThroughItsStoredForm)
{
    auto source = NewEditorFountain();
    source->SetCommenter("--");
    source->SetControlCode(true);
    source->SetHexPrefix("0x");
    source->SetMail(true);
    source->SetQuotation("'");
    source->SetUrl(true);
    source->Colors()->Str()->SetColor(clRed);
    source->Colors()->Hit()->SetBkColor(clGray);
    source->Reserve()->SetStyle(fsBold);
    TMemoryStream stream;
    WriteComponent(&stream, source.get());

    auto target = NewEditorFountain();
    // Writing left the position at the end, so reading has to start again from 0.
    stream.SetPosition(0);
    ReadComponent(&stream, target.get());
    EXPECT_EQ(target->Commenter(), "--");
    EXPECT_TRUE(target->ControlCode());
    EXPECT_EQ(target->HexPrefix(), "0x");
    EXPECT_TRUE(target->Mail());
    EXPECT_EQ(target->Quotation(), "'");
    EXPECT_TRUE(target->Url());
    EXPECT_EQ(target->Colors()->Str()->Color(), clRed);
    EXPECT_EQ(target->Colors()->Hit()->BkColor(), clGray);
    EXPECT_EQ(target->Reserve()->Style(), fsBold);
    EXPECT_EQ(target->Colors()->Select()->BkColor(), clNavy);
}

// Compares each property's declared default with the value a new fountain really has. If a writer
// skips values equal to the declared default, the reader depends on the constructor giving that
// same value; a mismatch would change a setting on its way through the stream. A property with no
// declared default fails too, because an empty optional does not equal a filled one.
TEST(EditorFountain, DefaultsAreTheStreamDefaults)
{
    auto fountain = NewEditorFountain();
    for (const char* name : {"Commenter", "HexPrefix", "Quotation"}) {
        const TPropInfo* prop = FindPropInfo(fountain.get(), name);
        ASSERT_NE(prop, nullptr) << name;
        EXPECT_EQ(prop->StrDefault, std::optional<std::string>(prop->GetStr(fountain.get()))) << name;
    }
    for (const char* name : {"ControlCode", "Mail", "Url"}) {
        const TPropInfo* prop = FindPropInfo(fountain.get(), name);
        ASSERT_NE(prop, nullptr) << name;
        EXPECT_EQ(prop->OrdDefault, std::optional<int64_t>(prop->GetOrd(fountain.get()))) << name;
    }
    EXPECT_NE(FindPropInfo(fountain.get(), "Colors"), nullptr);
}

// ---------------------------------------------------------------------------------------------
// The editor parser

using namespace FountainTokens;

// Settings for one parser case. The defaults turn every feature off, so a case names only what it
// needs.
struct TEditorParserSettings
{
    std::string Commenter;
    bool ControlCode = false;
    std::string HexPrefix;
    bool Mail = false;
    std::string Quotation;
    bool Url = false;
};

// Writes all six settings, including the ones left at their defaults, so nothing from the previous
// case stays behind in a shared fountain.
void Apply(TEditorFountain& Fountain, const TEditorParserSettings& Settings)
{
    Fountain.SetCommenter(Settings.Commenter);
    Fountain.SetControlCode(Settings.ControlCode);
    Fountain.SetHexPrefix(Settings.HexPrefix);
    Fountain.SetMail(Settings.Mail);
    Fountain.SetQuotation(Settings.Quotation);
    Fountain.SetUrl(Settings.Url);
}

using TRowTokens = std::vector<std::pair<std::string, int>>;

// Runs the parser over one row and collects text and kind of each token. The loop ends when
// NextToken returns 0, which is tkEnd. Blanks between tokens yield nothing: "x -- y" gives "x" and
// "-- y". The parser is handed a view of Text, so the row has to outlive the scan.
TRowTokens ScanRow(TFountainParser& Parser, std::string_view Text, const TRowAttributeData& State = {})
{
    TRowTokens tokens;
    Parser.Start(Text, State);
    while (int kind = Parser.NextToken())
        tokens.emplace_back(std::string(Parser.TokenString()), kind);
    return tokens;
}

// Builds the state of a row that starts inside a token begun in the row before. Remain is the
// number of bytes still belonging to that token: 2 for "1F", 3 for "ect". Cases where the parser
// finds the end by scanning, such as a quotation's closing quote, pass 0.
TRowAttributeData Continuing(TTokenKind Kind, int Remain)
{
    TRowAttributeData state;
    state.ContinuedToken = Kind;
    state.RemainLength = Remain;
    return state;
}

TEST(EditorParser, TheFountainMakesOne)
{
    auto fountain = NewEditorFountain();
    auto parser = fountain->CreateParser();
    EXPECT_NE(dynamic_cast<TEditorParser*>(parser.get()), nullptr);
}

TEST(EditorParser, Tokens)
{
    struct TCase
    {
        const char* Name;
        std::string Row;
        TRowTokens Tokens;
        TEditorParserSettings Settings = {};
        TRowAttributeData State = {};
    };
    const TCase cases[] = {
        {"control codes", "#$1F#13", {{"#$1F", 28}, {"#13", 27}}, {.ControlCode = true}},
        {"control codes off", "#$1F#13", {{"#", 1}, {"$", 1}, {"1", 3}, {"F", 11}, {"#", 1}, {"13", 3}}},
        {"bare hashes", "#$ #x", {{"#$", 28}, {"#", 27}, {"x", 11}}, {.ControlCode = true}},
        {"hex prefix in either case", "0x1F 0XaB 0xg", {{"0x1F", 23}, {"0XaB", 23}, {"0x", 23}, {"g", 11}}, {.HexPrefix = "0x"}},
        {"upper-case hex prefix", "0x1f 0X2", {{"0x1f", 23}, {"0X2", 23}}, {.HexPrefix = "0X"}},
        {"hex prefix off", "0x1F", {{"0", 3}, {"x1F", 11}}},
        {"hex prefix at the text's end", "a 0", {{"a", 11}, {"0", 3}}, {.HexPrefix = "0x"}},
        {"commenter", "x -- y", {{"x", 11}, {"-- y", 7}}, {.Commenter = "--"}},
        {"commenter is case-sensitive", "x REM y rem z", {{"x", 11}, {"REM y rem z", 7}}, {.Commenter = "REM"}},
        {"commenter before control codes", "a #13", {{"a", 11}, {"#13", 7}}, {.Commenter = "#", .ControlCode = true}},
        {"quotation with a doubled quote", "'it''s' x", {{"'it''s'", 26}, {"x", 11}}, {.Quotation = "'"}},
        {"quotation to the row end", "'abc", {{"'abc", 26}}, {.Quotation = "'"}},
        {"quotation steps over a trail like the quote", "\\\x95\x5C\\ x", {{"\\\x95\x5C\\", 26}, {"x", 11}}, {.Quotation = "\\"}},
        {"quotation continued", "b' c", {{"b'", 26}, {"c", 11}}, {.Quotation = "'"}, Continuing(tkQuotation, 0)},
        {"hash hex continued", "1F x", {{"1F", 28}, {"x", 11}}, {.ControlCode = true}, Continuing(tkHashHex, 2)},
        {"hash number continued", "42 x", {{"42", 27}, {"x", 11}}, {.ControlCode = true}, Continuing(tkHashNumber, 0)},
        {"mail and url", "ab@c.de http://x.y", {{"ab@c.de", 22}, {"http://x.y", 21}}, {.Mail = true, .Url = true}},
        {"mail and url off", "a@b.c", {{"a", 11}, {"@", 1}, {"b", 11}, {".", 1}, {"c", 11}}},
        {"bracket before commenter", "/* -- */ -- x", {{"/* -- */", 6}, {"-- x", 7}}, {.Commenter = "--"}},
    };
    auto fountain = NewEditorFountain();
    auto* item = static_cast<TFountainBracketItem*>(fountain->Brackets()->Add());
    item->SetLeftBracket("/*");
    item->SetRightBracket("*/");
    for (const TCase& c : cases) {
        Apply(*fountain, c.Settings);
        auto parser = fountain->CreateParser();
        EXPECT_EQ(ScanRow(*parser, c.Row, c.State), c.Tokens) << c.Name;
    }
}

// A double-byte quotation character is compared as a whole character: its lead byte leads
// many other characters, and the quote must not start or end inside one of them.
TEST(EditorParser, ADoubleByteQuotationMatchesWholeCharacters)
{
    // All four characters share the lead byte 0x81 and differ only in the trail, so a comparison
    // of the first byte alone would take each of them for a quote.
    const std::string open = "\x81\x75", close = "\x81\x76", comma = "\x81\x41", stop = "\x81\x42";
    struct TCase
    {
        const char* Name;
        std::string Row;
        TRowTokens Tokens;
    };
    // The opening character also closes, and the closing bracket means nothing. In the first row
    // the quotation runs from the first open over close and comma to the second open; "b" is then
    // plain text, and the last open starts a quotation that ends with the row.
    const TCase cases[] = {
        {"quotes", open + "a" + close + comma + open + "b" + open,
         {{open + "a" + close + comma + open, 26}, {"b", 11}, {open, 26}}},
        {"other characters of the lead byte", comma + stop + comma + " " + stop,
         {{comma, 12}, {stop, 12}, {comma, 12}, {stop, 12}}},
        {"a doubled quote", open + "a" + open + open + "b" + open + " c", {{open + "a" + open + open + "b" + open, 26}, {"c", 11}}},
        {"a lone lead byte at the end", comma + "\x81", {{comma, 12}, {"\x81", 1}}},
    };
    auto fountain = NewEditorFountain();
    // Only the first character of the setting quotes.
    fountain->SetQuotation(open + close);
    for (const TCase& c : cases) {
        auto parser = fountain->CreateParser();
        EXPECT_EQ(ScanRow(*parser, c.Row), c.Tokens) << c.Name;
    }
}

TEST(EditorParser, TokenColorByKind)
{
    auto fountain = NewEditorFountain();
    TEditorColors* colors = fountain->Colors();
    for (const char* pair : {"/*", "{"}) {
        auto* item = static_cast<TFountainBracketItem*>(fountain->Brackets()->Add());
        item->SetLeftBracket(pair);
        item->SetRightBracket(pair[0] == '/' ? "*/" : "}");
    }
    TFountainColor* bracket0 = fountain->Brackets()->Items(0)->ItemColor();
    TFountainColor* bracket1 = fountain->Brackets()->Items(1)->ItemColor();
    // Stored in lower case, while the first row has "SELECT": reserved words match in either case.
    fountain->ReserveWordList()->Add("select");
    Apply(*fountain, {.Commenter = "--", .ControlCode = true, .HexPrefix = "$", .Mail = true, .Quotation = "'", .Url = true});
    struct TCase
    {
        std::string Row;
        std::vector<std::pair<std::string, TFountainColor*>> Colors;
        TRowAttributeData State = {};
    };
    // Colours are compared as pointers, since many of them hold the same default values and could
    // not be told apart by value. A tab is a token without a colour, and so are continued single
    // and double quoted strings, for which this fountain has no colour. 0xA1 and 0xA6 are one-byte
    // characters, yet they take the DBCS colour. A row that continues a bracket finds its colour
    // through BracketIndex, so "b }" with index 1 gets the second item's.
    const TCase cases[] = {
        {"SELECT x ; 1 2.5 $FF /* c */ { b }",
         {{"SELECT", fountain->Reserve()}, {"x", colors->Ank()}, {";", colors->Symbol()}, {"1", colors->Int()},
          {"2.5", colors->Int()}, {"$FF", colors->Int()}, {"/* c */", bracket0}, {"{ b }", bracket1}}},
        {"{ a } /* b", {{"{ a }", bracket1}, {"/* b", bracket0}}},
        {"\t'q' #13 #$0D -- c",
         {{"\t", nullptr}, {"'q'", colors->Str()}, {"#13", colors->Str()}, {"#$0D", colors->Str()}, {"-- c", colors->Comment()}}},
        {"a@b.cd http://x \x81\x40\x82\x4F\x82\x60\x82\xA0\x83\x41\x88\x9F\xA1\xA6",
         {{"a@b.cd", colors->Mail()}, {"http://x", colors->Url()}, {"\x81\x40", colors->DBCS()}, {"\x82\x4F", colors->DBCS()},
          {"\x82\x60", colors->DBCS()}, {"\x82\xA0", colors->DBCS()}, {"\x83\x41", colors->DBCS()},
          {"\x88\x9F", colors->DBCS()}, {"\xA1", colors->DBCS()}, {"\xA6", colors->DBCS()}}},
        {"b } x", {{"b }", bracket1}, {"x", colors->Ank()}}, [] { TRowAttributeData s; s.BracketIndex = 1; return s; }()},
        {"ect x", {{"ect", fountain->Reserve()}, {"x", colors->Ank()}}, Continuing(tkReserved, 3)},
        {"a' x", {{"a'", nullptr}, {"x", colors->Ank()}}, Continuing(tkSingleQuoted, 0)},
        {"a\" x", {{"a\"", nullptr}, {"x", colors->Ank()}}, Continuing(tkDoubleQuoted, 0)},
    };
    for (const TCase& c : cases) {
        auto parser = fountain->CreateParser();
        parser->Start(c.Row, c.State);
        std::vector<std::pair<std::string, TFountainColor*>> found;
        while (parser->NextToken())
            found.emplace_back(std::string(parser->TokenString()), parser->TokenColor());
        EXPECT_EQ(found, c.Colors) << c.Row;
        EXPECT_EQ(parser->Token(), tkEnd);
        EXPECT_EQ(parser->TokenColor(), nullptr) << "the end of " << c.Row;
    }
    // The bracket item of the last bracket token is gone: no colour.
    auto parser = fountain->CreateParser();
    parser->Start("{ a }", {});
    ASSERT_EQ(parser->NextToken(), tkBracket);
    // Item 1 is the "{" that was just parsed. The colour is looked up when TokenColor is called,
    // so a vanished item has to give null and not a pointer to the deleted object's colour.
    fountain->Brackets()->Delete(1);
    EXPECT_EQ(parser->TokenColor(), nullptr);
}

// A word added straight to the list is reserved at the next parse, by a parser made before the
// change as well as by a new one.
TEST_F(AttachedRows, AWordAddedToTheListIsReservedAtTheNextParse)
{
    auto fountain = NewEditorFountain();
    editor.Fountain = fountain.get();
    lines.Add("where x");
    // Scans row 0 with the attributes the rows hold for it and returns only the colours. Taking
    // the parser as an argument lets the old and the new one run on the same row.
    auto colours = [&](TFountainParser& Parser) {
        std::vector<TFountainColor*> found;
        Parser.Start(rows->Text(0), rows->RowAttributeData(0));
        while (Parser.NextToken())
            found.push_back(Parser.TokenColor());
        return found;
    };
    // Made and used before the word is added, so anything it keeps about the word list is out of
    // date by the second scan.
    auto before = fountain->CreateParser();
    EXPECT_EQ(colours(*before), (std::vector<TFountainColor*>{fountain->Colors()->Ank(), fountain->Colors()->Ank()}));
    fountain->ReserveWordList()->Add("WHERE");
    // Changes the text after the word was added. Row 0 is still "where x", so the only difference
    // expected there is the reserved colour of "where", matched although the list holds "WHERE".
    lines.Add("y");
    const std::vector<TFountainColor*> reserved{fountain->Reserve(), fountain->Colors()->Ank()};
    EXPECT_EQ(colours(*before), reserved);
    auto after = fountain->CreateParser();
    EXPECT_EQ(colours(*after), reserved);
}

// The passes run the fountain's parser: a quotation cut by the wrap goes on in the next row.
TEST_F(AttachedRows, AQuotationCutByTheWrapContinues)
{
    auto fountain = NewEditorFountain();
    fountain->SetQuotation("'");
    editor.Fountain = fountain.get();
    rows->SetWordWrap(true);
    lines.Add("abcdefghijklmno 'quoted text' x");
    // The checks need a second row, so the test stops here if the text did not wrap.
    ASSERT_GE(rows->Count(), 2);
    TRowAttributeData state = rows->RowAttributeData(1);
    // This state comes from the rows' own pass over the text, not from a helper, so it shows that
    // the pass used this fountain's quotation setting.
    EXPECT_EQ(state.ContinuedToken, tkQuotation);
    auto parser = fountain->CreateParser();
    TRowTokens tokens = ScanRow(*parser, rows->Text(1), state);
    ASSERT_FALSE(tokens.empty());
    // Row 1 has no opening quote of its own; only the state passed to Start makes its first token
    // a quotation. The closing quote has to end it, which leaves "x" as an ordinary last token.
    EXPECT_EQ(tokens[0].second, tkQuotation) << tokens[0].first;
    EXPECT_EQ(tokens.back(), (std::pair<std::string, int>{"x", 11}));
}

} // namespace
