/*
 * Cuts rows of code page 932 text into tokens for colouring, and holds the colours, bracket pairs
 * and word lists this needs. Colours and brackets report changes through the fountain's notifier,
 * so AfterConstruction has to build these objects before a parser uses the fountain. The parser
 * copies a stored row state in Start, then NextToken picks a scanning routine by open bracket,
 * first byte or the token kind carried over from the row before. ParseRow drives that loop over a
 * row and its wrapped successor and leaves in the state what the next row must start with.
 */
#include "editor/EdFountain.h"

#include "framework/SysUtils.h"

#include <algorithm>
#include <cctype>
#include <iterator>

using namespace FountainTokens;

namespace {

const std::vector<std::string> FontStyleNames{"fsBold", "fsItalic", "fsUnderline", "fsStrikeOut"};

struct TColorTemplate
{
    TFountainColor* Template;
    // Bits: 1 copies the background, 2 the text colour, 4 the style. A mask of 5 sets background
    // and style and leaves the text colour alone.
    int Mask;
};

// The fountain colour a walked property holds, or nullptr.
TFountainColor* ColorOf(TPersistent* Obj, const TPropInfo& Prop)
{
    // The cast sorts out the other objects a class property can hold, such as fonts and word
    // lists, which come back as nullptr like a property of another kind.
    return Prop.Kind == tkClass && Prop.GetObj ? dynamic_cast<TFountainColor*>(Prop.GetObj(Obj)) : nullptr;
}

// A sorted list that ignores duplicates, compared without case.
TStringList* NewWordList()
{
    auto* list = new TStringList;
    list->SetDuplicates(dupIgnore);
    list->SetSorted(true);
    return list;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// TFountainColor

const TPropList& TFountainColor::PublishedProperties() const
{
    static const TPropList List = InheritProperties(TNotifyPersistent::PublishedProperties(), {
        IntegerProp<TFountainColor>("BkColor", &TFountainColor::BkColor, &TFountainColor::SetBkColor, clNone),
        IntegerProp<TFountainColor>("Color", &TFountainColor::Color, &TFountainColor::SetColor, clNone),
        SetProp<TFountainColor>("Style", &TFountainColor::Style, &TFountainColor::SetStyle, FontStyleNames, 0),
    });
    return List;
}

// Writes the fields directly instead of through the setters, so a copy that changes all three
// values is reported once, not three times. The report comes even when the values were equal
// already.
void TFountainColor::Assign(TPersistent* Source)
{
    auto* source = dynamic_cast<TFountainColor*>(Source);
    if (!source) {
        TNotifyPersistent::Assign(Source);
        return;
    }
    FBkColor = source->FBkColor;
    FColor = source->FColor;
    FStyle = source->FStyle;
    Changed();
}

// Like the other two setters, it reports only a real change, so setting the present value again
// costs listeners nothing.
void TFountainColor::SetBkColor(TColor Value)
{
    if (FBkColor == Value)
        return;
    FBkColor = Value;
    Changed();
}

void TFountainColor::SetColor(TColor Value)
{
    if (FColor == Value)
        return;
    FColor = Value;
    Changed();
}

void TFountainColor::SetStyle(TFontStyles Value)
{
    if (FStyle == Value)
        return;
    FStyle = Value;
    Changed();
}

// ---------------------------------------------------------------------------------------------
// Items and the bracket collection

TFountainColorItem::TFountainColorItem() : FItemColor(std::make_unique<TFountainColor>())
{
    // The item joins its collection only after it is made, so the collection is looked up
    // when the colour changes.
    FItemColor->SetOnChange([this](TObject* Sender) {
        // Items outside a TNotifyCollection report to nobody.
        if (auto* collection = dynamic_cast<TNotifyCollection*>(Collection()))
            collection->ChildChanged(Sender);
    });
}

const TPropList& TFountainColorItem::PublishedProperties() const
{
    static const TPropList List = InheritProperties(TCollectionItem::PublishedProperties(), {
        ObjectProp<TFountainColorItem>("ItemColor", &TFountainColorItem::ItemColor,
                                       &TFountainColorItem::SetItemColor),
    });
    return List;
}

void TFountainColorItem::Assign(TPersistent* Source)
{
    if (auto* source = dynamic_cast<TFountainColorItem*>(Source))
        SetItemColor(source->ItemColor());
    else
        TCollectionItem::Assign(Source);
}

void TFountainColorItem::SetItemColor(TFountainColor* Value)
{
    // Copies into the colour made by the constructor instead of taking over Value, so the change
    // handler wired there stays in place and the caller keeps its object.
    FItemColor->Assign(Value);
}

const TPropList& TFountainBracketItem::PublishedProperties() const
{
    static const TPropList List = InheritProperties(TFountainColorItem::PublishedProperties(), {
        StringProp<TFountainBracketItem>("LeftBracket", &TFountainBracketItem::LeftBracket,
                                         &TFountainBracketItem::SetLeftBracket, ""),
        StringProp<TFountainBracketItem>("RightBracket", &TFountainBracketItem::RightBracket,
                                         &TFountainBracketItem::SetRightBracket, ""),
    });
    return List;
}

// The delimiters raise no event themselves. They are written before the inherited call because
// that call copies the colour, which reports the change, and listeners must then find the new
// delimiters in place.
void TFountainBracketItem::Assign(TPersistent* Source)
{
    if (auto* source = dynamic_cast<TFountainBracketItem*>(Source)) {
        FLeftBracket = source->FLeftBracket;
        FRightBracket = source->FRightBracket;
    }
    TFountainColorItem::Assign(Source);
}

TCollectionItem* TFountainBracketCollection::Add()
{
    // Tested before the inherited Add, so a refused item leaves the collection as it was.
    if (Count() >= MaxBrackets)
        throw Exception("TFountainBracketCollection\r\nYou can not add item over " + IntToStr(MaxBrackets));
    return TNotifyCollection::Add();
}

// ---------------------------------------------------------------------------------------------
// TFountain

TFountain::TFountain(TComponent* AOwner) : TFileExtComponent(AOwner), FViewFont(std::make_unique<TFont>()) {}

// These four objects are owned through plain pointers. The handlers of the colour and the brackets
// hold the bare notifier pointer; the notifier is a member and goes after this body, so it is
// still there while they are deleted.
TFountain::~TFountain()
{
    delete FBrackets;
    delete FReserveWordList;
    delete FReserve;
    delete FOutLineWordList;
}

const TPropList& TFountain::PublishedProperties() const
{
    // The defaults of the three Org flags, TabCount, BackColor and AutoWrap repeat the values
    // AfterConstruction sets, so change both together. HTMLMenuFlag has no setter and can only be
    // read through this list.
    static const TPropList List = InheritProperties(TFileExtComponent::PublishedProperties(), {
        ObjectProp<TFountain>("Brackets", &TFountain::Brackets, &TFountain::SetBrackets),
        ObjectProp<TFountain>("Reserve", &TFountain::Reserve, &TFountain::SetReserve),
        ObjectProp<TFountain>("ReserveWordList", &TFountain::ReserveWordList, &TFountain::SetReserveWordList),
        BoolProp<TFountain>("HTMLMenuFlag", &TFountain::HTMLMenuFlag, nullptr, false),
        ObjectProp<TFountain>("ViewFont", &TFountain::ViewFont, &TFountain::SetViewFont),
        BoolProp<TFountain>("OrgFont", &TFountain::OrgFont, &TFountain::SetOrgFont, false),
        BoolProp<TFountain>("OrgEditor", &TFountain::OrgEditor, &TFountain::SetOrgEditor, false),
        BoolProp<TFountain>("OrgWrap", &TFountain::OrgWrap, &TFountain::SetOrgWrap, false),
        IntegerProp<TFountain>("TabCount", &TFountain::TabCount, &TFountain::SetTabCount, 4),
        IntegerProp<TFountain>("BackColor", &TFountain::BackColor, &TFountain::SetBackColor, 0xFFFFFF),
        IntegerProp<TFountain>("AutoWrap", &TFountain::AutoWrap, &TFountain::SetAutoWrap, 0),
        ObjectProp<TFountain>("OutLineWordList", &TFountain::OutLineWordList, &TFountain::SetOutLineWordList),
    });
    return List;
}

// The order matters. The notifier comes first because CreateBrackets and CreateReserve capture its
// pointer, and each list or collection exists before the Init call that may fill it.
void TFountain::AfterConstruction()
{
    TFileExtComponent::AfterConstruction();
    FNotifier = std::make_unique<TNotifyEventList>(this);
    FBrackets = CreateBrackets();
    InitBrackets();
    FReserveWordList = NewWordList();
    // Wired before InitReserveWordList, so that words added there or at any later time mark the
    // folded copy as out of date.
    FReserveWordList->SetOnChange([this](TObject*) { FWordsFolded = false; });
    InitReserveWordList();
    CreateReserve();
    FOutLineWordList = NewWordList();
    InitFountain();
    // From here on fixed values are set after the Init calls, so what those calls give to these
    // fields or to the font's colour does not last. A descendant that wants other values sets them
    // once this method has returned.
    FViewFont->SetColor(clWindowText);
    FOrgFont = false;
    FOrgEditor = false;
    FOrgWrap = false;
    FTabCount = 4;
    FBackColor = 0xFFFFFF;
    FAutoWrap = 0;
}

// The caller owns the new colour. The handler captures the notifier as it is now, so this must not
// be called before FNotifier is made or the handler would keep a null pointer.
TFountainColor* TFountain::CreateFountainColor()
{
    auto* color = new TFountainColor;
    TNotifyEventList* notifier = FNotifier.get();
    color->SetOnChange([notifier](TObject* Sender) { notifier->ChildChanged(Sender); });
    return color;
}

void TFountain::CreateReserve()
{
    FReserve = CreateFountainColor();
}

TFountainBracketCollection* TFountain::CreateBrackets()
{
    auto* brackets = new TFountainBracketCollection(this);
    TNotifyEventList* notifier = FNotifier.get();
    brackets->SetOnChange([notifier](TObject* Sender) { notifier->ChildChanged(Sender); });
    return brackets;
}

// The object setters copy contents and keep the fountain's own object, so pointers already handed
// out and the wired handlers remain valid.
void TFountain::SetBrackets(TFountainBracketCollection* Value)
{
    FBrackets->Assign(Value);
}

void TFountain::SetReserve(TFountainColor* Value)
{
    FReserve->Assign(Value);
}

void TFountain::AssignWordList(TStringList* List, TStrings* Value)
{
    // The old words are kept and compared with what the list holds after the assignment, not with
    // Value: a sorted list that ignores duplicates can end up unchanged although it was given the
    // words in another order or twice.
    TStringList old;
    old.Assign(List);
    List->Assign(Value);
    // A list set to the words it holds already tells nobody.
    if (!List->Equals(&old))
        FNotifier->ChildChanged(List);
}

void TFountain::SetReserveWordList(TStrings* Value)
{
    AssignWordList(FReserveWordList, Value);
}

void TFountain::SetOutLineWordList(TStrings* Value)
{
    AssignWordList(FOutLineWordList, Value);
}

// The callback gets the address of the local flag and only ever sets it to true, so one italic
// colour among those walked is enough, whatever comes after it.
bool TFountain::HasItalicStyle(TPersistent* Obj)
{
    bool italic = false;
    WalkProperties(
        Obj, KindSet(tkClass),
        [this](void* Data, TPersistent* O, const TPropInfo& Prop, TTypeKind Kind) { CheckItalicProp(Data, O, Prop, Kind); },
        &italic);
    return italic;
}

void TFountain::CheckItalicProp(void* Data, TPersistent* Obj, const TPropInfo& Prop, TTypeKind Kind)
{
    if (TFountainColor* color = ColorOf(Obj, Prop); color && (color->Style() & fsItalic))
        *static_cast<bool*>(Data) = true;
}

void TFountain::SetColorsFrom(TPersistent* Obj, TFountainColor* Template, int Mask)
{
    TColorTemplate data{Template, Mask};
    WalkProperties(
        Obj, KindSet(tkClass),
        [this](void* Data, TPersistent* O, const TPropInfo& Prop, TTypeKind Kind) { ApplyColorProp(Data, O, Prop, Kind); },
        &data);
}

// Goes through the setters, so a colour that already matches the template stays silent, while one
// that differs in all three parts under mask 7 reports three times unless an update is open on it.
void TFountain::ApplyColorProp(void* Data, TPersistent* Obj, const TPropInfo& Prop, TTypeKind Kind)
{
    TFountainColor* color = ColorOf(Obj, Prop);
    const auto& data = *static_cast<TColorTemplate*>(Data);
    if (!color)
        return;
    if (data.Mask & 1)
        color->SetBkColor(data.Template->BkColor());
    if (data.Mask & 2)
        color->SetColor(data.Template->Color());
    if (data.Mask & 4)
        color->SetStyle(data.Template->Style());
}

// ---------------------------------------------------------------------------------------------
// Reserved words, folded as the list compares them

namespace {


// Folds Word into Out the way a case-insensitive compare of code page 932 text matches:
// ASCII letters, and the full-width Latin, Greek and Cyrillic letters, to their capitals.
void FoldCase(std::string_view Word, std::string& Out)
{
    Out.assign(Word);
    for (size_t i = 0; i < Out.size(); ++i) {
        auto c = static_cast<unsigned char>(Out[i]);
        if (c >= 'a' && c <= 'z') {
            Out[i] = char(c - 32);
            continue;
        }
        // A lead byte with nothing after it is kept as it is.
        if (!IsLeadByte(c) || i + 1 >= Out.size())
            continue;
        auto t = static_cast<unsigned char>(Out[i + 1]);
        // Only the trail byte moves: 82 81, full-width small a, becomes 82 60, since 0x81 - 0x21 =
        // 0x60. Cyrillic needs two offsets because trail byte 0x7F is not used: 0x7E - 0x30 gives
        // 0x4E and 0x80 - 0x31 gives 0x4F, the next capital.
        if (c == 0x82 && t >= 0x81 && t <= 0x9A)
            t -= 0x21;
        else if (c == 0x83 && t >= 0xBF && t <= 0xD6)
            t -= 0x20;
        else if (c == 0x84 && t >= 0x70 && t <= 0x7E)
            t -= 0x30;
        else if (c == 0x84 && t >= 0x80 && t <= 0x91)
            t -= 0x31;
        Out[i + 1] = char(t);
        // Steps over the trail byte, which may have the value of an ASCII small letter. Folding
        // 0x61 in 83 61 as "a" would turn the pair into another character.
        ++i;
    }
}

} // namespace

// Rebuilds the word set together with two quick filters, the length limits and a table of possible
// first bytes. It is const but writes cached members and the shared fold buffer, so two threads
// must not look up words in one fountain at the same time.
void TFountain::FoldReserveWords() const
{
    FFoldedWords.clear();
    std::fill(std::begin(FWordStarts), std::end(FWordStarts), false);
    // The limits start at opposite extremes so that the first word sets both.
    FMinWordLength = SIZE_MAX;
    FMaxWordLength = 0;
    FWordsCaseSensitive = FReserveWordList->CaseSensitive();
    for (int i = 0; i < FReserveWordList->Count(); ++i) {
        if (FWordsCaseSensitive)
            FFoldBuffer = (*FReserveWordList)[i];
        else
            FoldCase((*FReserveWordList)[i], FFoldBuffer);
        FFoldedWords.insert(FFoldBuffer);
        FMinWordLength = std::min(FMinWordLength, FFoldBuffer.size());
        FMaxWordLength = std::max(FMaxWordLength, FFoldBuffer.size());
        // An empty word still enters the set and lowers the minimum length to 0, but it has no
        // first byte to mark.
        if (FFoldBuffer.empty())
            continue;
        // Folding changes a first byte only from a small letter to its capital.
        auto first = static_cast<unsigned char>(FFoldBuffer[0]);
        FWordStarts[first] = true;
        // Lookups test the first byte before folding, so both cases need a mark: a word folded to
        // start with "B" (0x42) also marks "b" (0x62).
        if (!FWordsCaseSensitive && first >= 'A' && first <= 'Z')
            FWordStarts[first + 32] = true;
    }
    FWordsFolded = true;
}

bool TFountain::IsReserveWord(std::string_view Word) const
{
    // The case setting is compared at each call, so switching it on the list is noticed even if
    // that raises no change event.
    if (!FWordsFolded || FWordsCaseSensitive != FReserveWordList->CaseSensitive())
        FoldReserveWords();
    // The cheap tests come first because most tokens fail them and need no folding. Folding keeps
    // the length of a word, so the limits hold for the unfolded Word too.
    if (FFoldedWords.empty() || Word.size() < FMinWordLength || Word.size() > FMaxWordLength)
        return false;
    if (!Word.empty() && !FWordStarts[static_cast<unsigned char>(Word[0])])
        return false;
    if (FWordsCaseSensitive)
        return FFoldedWords.find(Word) != FFoldedWords.end();
    FoldCase(Word, FFoldBuffer);
    return FFoldedWords.find(std::string_view(FFoldBuffer)) != FFoldedWords.end();
}

// ---------------------------------------------------------------------------------------------
// TFountainParser

namespace {

constexpr bool InRange(unsigned char C, unsigned char Lo, unsigned char Hi)
{
    return C >= Lo && C <= Hi;
}

bool IsDigit(unsigned char C) { return InRange(C, '0', '9'); }
bool IsWordByte(unsigned char C) { return IsDigit(C) || InRange(C, 'A', 'Z') || C == '_' || InRange(C, 'a', 'z'); }

bool IsMailChar(unsigned char C)
{
    // The ranges take in more than letters and digits: "$" to "&" is $ % &, "," to "9" adds comma,
    // minus, dot and slash, and "?" to "Z" contains the "@" that IsMailStart looks for. A plus
    // sign ends the run.
    return C == '!' || InRange(C, '$', '&') || C == '*' || InRange(C, ',', '9') || C == ';' || C == '=' ||
           InRange(C, '?', 'Z') || C == '^' || C == '_' || InRange(C, 'a', 'z') || C == '~';
}

bool IsUrlChar(unsigned char C)
{
    // "-" to ":" covers minus, dot, slash, the digits and the colon, and "?" to "Z" includes "@".
    // Quotes, brackets, commas and semicolons end an address.
    return C == '!' || C == '#' || C == '%' || C == '&' || C == '+' || InRange(C, '-', ':') || C == '=' ||
           InRange(C, '?', 'Z') || C == '_' || InRange(C, 'a', 'z') || C == '~';
}

// The 256-byte table entity names are compared through: only "a" to "z" change.
struct TUpperTable
{
    unsigned char Map[256];
    TUpperTable()
    {
        for (int i = 0; i < 256; ++i)
            Map[i] = static_cast<unsigned char>(i >= 'a' && i <= 'z' ? i - 32 : i);
    }
};
const TUpperTable UpperTable;

// Names that differ only in case, such as Agrave and agrave, match the same text through
// UpperTable. EntityProc uses just the length of the match, so it makes no difference which of
// them is found first.
const char* const EntityNames[] = {
    "amp", "lt", "gt", "quot", "apos",
    "nbsp", "iexcl", "cent", "pound", "curren", "yen", "brvbar", "sect", "uml", "copy", "ordf", "laquo",
    "not", "shy", "reg", "macr", "deg", "plusmn", "sup2", "sup3", "acute", "micro", "para", "middot",
    "cedil", "sup1", "ordm", "raquo", "frac14", "frac12", "frac34", "iquest", "Agrave", "Aacute",
    "Acirc", "Atilde", "Auml", "Aring", "AElig", "Ccedil", "Egrave", "Eacute", "Ecirc", "Euml",
    "Igrave", "Iacute", "Icirc", "Iuml", "ETH", "Ntilde", "Ograve", "Oacute", "Ocirc", "Otilde",
    "Ouml", "times", "Oslash", "Ugrave", "Uacute", "Ucirc", "Uuml", "Yacute", "THORN", "szlig",
    "agrave", "aacute", "acirc", "atilde", "auml", "aring", "aelig", "ccedil", "egrave", "eacute",
    "ecirc", "euml", "igrave", "iacute", "icirc", "iuml", "eth", "ntilde", "ograve", "oacute",
    "ocirc", "otilde", "ouml", "divide", "oslash", "ugrave", "uacute", "ucirc", "uuml", "yacute",
    "thorn", "yuml",
};
// A missing comma would silently join two names into one literal; the count turns that into a
// compile error.
static_assert(std::size(EntityNames) == 5 + 96);

} // namespace

TFountainParser::TFountainParser(TFountain* Fountain) : FFountain(Fountain)
{
    if (!Fountain)
        throw Exception("TFountainParser.Create need instance of TFountain");
}

const TFountainParser::TMethodTables& TFountainParser::MethodTables() const
{
    return TablesOf(this);
}

// FirstByte is indexed by the byte a token starts with, Continue by the kind of a token carried
// over from the row before. Both are filled with SymbolProc first, so that every index has a
// routine and the entries below only replace it.
void TFountainParser::InitMethodTables(TMethodTables& T) const
{
    for (int i = 0; i < 256; ++i) {
        T.FirstByte[i] = &TFountainParser::SymbolProc;
        T.Continue[i] = &TFountainParser::SymbolProc;
    }
    T.FirstByte[0] = &TFountainParser::NullProc;
    T.FirstByte[9] = &TFountainParser::TabProc;
    T.FirstByte[10] = &TFountainParser::LFProc;
    T.FirstByte[13] = &TFountainParser::CRProc;
    for (int c = '0'; c <= '9'; ++c)
        T.FirstByte[c] = &TFountainParser::NumberProc;
    for (int c = 'A'; c <= 'Z'; ++c)
        T.FirstByte[c] = T.FirstByte[c + 32] = &TFountainParser::IdentProc;
    T.FirstByte['_'] = &TFountainParser::IdentProc;
    // Double-byte characters lead with 0x81 to 0x9F or 0xE0 to 0xFC, and 0xA1 to 0xDF are
    // single-byte half-width kana. What is left, 0x80, 0xA0 and 0xFD to 0xFF, stays with
    // SymbolProc.
    T.FirstByte[0x81] = &TFountainParser::WideSymbolProc;
    for (int c = 0x84; c <= 0x87; ++c)
        T.FirstByte[c] = &TFountainParser::WideSymbolProc;
    T.FirstByte[0x82] = T.FirstByte[0x83] = &TFountainParser::WideWordProc;
    for (int c = 0x88; c <= 0x9F; ++c)
        T.FirstByte[c] = &TFountainParser::KanjiProc;
    for (int c = 0xE0; c <= 0xFC; ++c)
        T.FirstByte[c] = &TFountainParser::KanjiProc;
    for (int c = 0xA1; c <= 0xA5; ++c)
        T.FirstByte[c] = &TFountainParser::KanaSymbolProc;
    for (int c = 0xA6; c <= 0xDF; ++c)
        T.FirstByte[c] = &TFountainParser::KanaProc;

    T.Continue[FountainTokens::tkInteger] = T.Continue[tkFloat] = &TFountainParser::NumberProc;
    T.Continue[tkBracket] = &TFountainParser::BracketProc;
    T.Continue[tkComment] = &TFountainParser::CommentProc;
    T.Continue[tkReserved] = &TFountainParser::ReservedProc;
    T.Continue[tkIdent] = &TFountainParser::IdentProc;
    T.Continue[tkWideSymbol] = &TFountainParser::WideSymbolProc;
    // Relies on the kinds from tkWideNumber to tkKatakana being numbered in a row; a kind inserted
    // between them would be continued by WideWordProc as well.
    for (int k = tkWideNumber; k <= tkKatakana; ++k)
        T.Continue[k] = &TFountainParser::WideWordProc;
    T.Continue[tkKanji] = &TFountainParser::KanjiProc;
    T.Continue[tkKanaSymbol] = &TFountainParser::KanaSymbolProc;
    T.Continue[tkKana] = &TFountainParser::KanaProc;
    T.Continue[tkUrl] = &TFountainParser::UrlProc;
    T.Continue[tkMail] = &TFountainParser::MailProc;
    T.Continue[tkHex] = &TFountainParser::HexProc;
    // Quoted strings, like comments, addresses and hex digits, are given no FirstByte entry here:
    // these tables can continue such a token but do not start one, and a quote begins as a plain
    // symbol.
    T.Continue[tkSingleQuoted] = &TFountainParser::SingleQuoteProc;
    T.Continue[tkDoubleQuoted] = &TFountainParser::DoubleQuoteProc;
}

TFountainBracketItem* TFountainParser::BracketItem(int Index) const
{
    if (!FFountain)
        return nullptr;
    TFountainBracketCollection* brackets = FFountain->Brackets();
    return Index >= 0 && Index < brackets->Count() ? brackets->Items(Index) : nullptr;
}

// Takes a copy of the state but only a view of the text, so the characters must stay alive and
// unmoved until the last token has been read.
void TFountainParser::Start(std::string_view Text, const TRowAttributeData& State)
{
    if (!FTables)
        FTables = &MethodTables();
    // The row ends at its first NUL. Without one, find gives npos and substr keeps the whole text.
    FText = Text.substr(0, Text.find('\0'));
    FP = FTokenStart = FTokenEnd = 0;
    FLastBracketItem = -2;
    FBracketIndex = State.BracketIndex;
    // The collection may have shrunk since the state was stored.
    if (FBracketIndex >= 0 && !BracketItem(FBracketIndex))
        FBracketIndex = -1;
    FRowKind = State.RowKind;
    FPrevRowKind = State.PrevRowKind;
    FParserState1 = State.ParserState1;
    FParserState2 = State.ParserState2;
    FParserState3 = State.ParserState3;
    FStateString = State.StateString;
    FContinuedToken = State.ContinuedToken;
    FRemainLength = State.RemainLength;
    FContinues = false;
    // An offset into the previous text; left standing, it would make IsMailStart refuse addresses
    // in this one.
    FMailFailEnd = 0;
    std::fill(std::begin(FBracketStarts), std::end(FBracketStarts), 0);
    // A parser made without a fountain (the token walker's) has no brackets.
    TFountainBracketCollection* brackets = FFountain ? FFountain->Brackets() : nullptr;
    for (int i = 0; brackets && i < brackets->Count(); ++i) {
        TFountainBracketItem* item = brackets->Items(i);
        if (item->LeftBracket().empty() || item->RightBracket().empty())
            continue;
        auto c = static_cast<unsigned char>(item->LeftBracket()[0]);
        // One bit for each byte value, in four 64-bit words: "{" is 123, so it sets bit 59 of word
        // 1. The set is built here, so a left bracket with a new first byte is not seen before the
        // next Start.
        FBracketStarts[c >> 6] |= uint64_t(1) << (c & 63);
    }
}

void TFountainParser::SkipBlanks()
{
    for (;;) {
        unsigned char c = At(FP);
        // Leaves out 0, which ends the text, and 9, because a tab is a token of its own. Line feed
        // and carriage return fall in the second range and pass as blanks.
        if (!(InRange(c, 0x01, 0x08) || InRange(c, 0x0A, 0x20)))
            return;
        ++FP;
    }
}

TTokenKind TFountainParser::NextToken()
{
    SkipBlanks();
    FTokenStart = FP;
    // Noted before ContinueTokenProc clears FContinuedToken. The quote and entity routines need it
    // to know that the opening mark was in an earlier row, and IsReserveWord to leave the tail of
    // a word alone.
    FContinues = FContinuedToken != tkEnd;
    if (EndsText(At(FP)))
        FToken = tkEnd;
    else if (FContinuedToken != tkEnd)
        ContinueTokenProc();
    else if (FBracketIndex < 0)
        TokenStartProc();
    else
        BracketProc();
    FTokenEnd = FP;
    return FToken;
}

void TFountainParser::TokenStartProc()
{
    // Brackets come before the table, so a delimiter wins over whatever token its first byte would
    // start. Only -1 allows this; any other negative index reads the row without opening brackets.
    if (FBracketIndex == -1 && IsBracketStart())
        BracketProc();
    else
        (this->*FTables->FirstByte[At(FP)])();
}

void TFountainParser::ContinueTokenProc()
{
    // A positive length was measured by ParseRow when it saw both rows together, so the tail is
    // taken unscanned, held to the end of the text. For a bracket this tail is the rest of the
    // closing delimiter, so the bracket is closed here.
    if (FRemainLength > 0) {
        FToken = FContinuedToken;
        FP = std::min(FP + size_t(FRemainLength), FText.size());
        if (FToken == tkBracket) {
            FLastBracketItem = FBracketIndex;
            FBracketIndex = -1;
        }
    } else {
        (this->*FTables->Continue[FContinuedToken])();
    }
    // Only the first token of a row can be a continuation. Clearing it also keeps the scan moving:
    // a routine that finds nothing to continue takes no bytes, and the next call starts an
    // ordinary token at the same place.
    FContinuedToken = tkEnd;
    FRemainLength = 0;
}

bool TFountainParser::IsReserveWord()
{
    if (FContinues || FToken == tkEnd || FToken == tkBracket || FToken == tkComment)
        return false;
    return FFountain->IsReserveWord(TokenString());
}

void TFountainParser::CheckReserved(TTokenKind& Kind)
{
    if (IsReserveWord())
        Kind = tkReserved;
}

bool TFountainParser::IsBracketStart()
{
    const unsigned char c = At(FP);
    if (!((FBracketStarts[c >> 6] >> (c & 63)) & 1))
        return false;
    TFountainBracketCollection* brackets = FFountain->Brackets();
    std::string_view rest = FText.substr(FP);
    for (int i = 0; i < brackets->Count(); ++i) {
        TFountainBracketItem* item = brackets->Items(i);
        // An item without both delimiters would match everywhere or never close.
        if (item->LeftBracket().empty() || item->RightBracket().empty())
            continue;
        if (rest.starts_with(item->LeftBracket())) {
            FBracketIndex = i;
            FP += item->LeftBracket().size();
            return true;
        }
    }
    return false;
}

// Takes the text up to and including the right delimiter as one token. If the text ends first,
// FBracketIndex stays set, and that is how the next row learns it starts inside the bracket.
// FLastBracketItem keeps the item after a close has reset the index.
void TFountainParser::BracketProc()
{
    TFountainBracketItem* item = BracketItem(FBracketIndex);
    if (!item || item->RightBracket().empty()) {
        FToken = tkEnd;
        return;
    }
    FToken = tkBracket;
    FLastBracketItem = FBracketIndex;
    const std::string& right = item->RightBracket();
    for (;;) {
        unsigned char c = At(FP);
        if (EndsText(c))
            return;
        if (FText.substr(FP).starts_with(right)) {
            FP += right.size();
            FBracketIndex = -1;
            return;
        }
        // Whole pairs are stepped over so that a trail byte is not taken for the delimiter: a
        // closing backslash, 0x5C, must not be found inside 83 5C.
        FP += IsLead(c) && WholePair(FP) ? 2 : 1;
    }
}

bool TFountainParser::IsMailStart()
{
    unsigned char c = At(FP);
    if (!IsMailChar(c) || c == '@')
        return false;
    // A start inside a run that failed already fails: the run holds no "@" followed by ".".
    if (FP < FMailFailEnd)
        return false;
    bool at = false;
    for (size_t i = FP + 1;; ++i) {
        ++FMailBytesTested;
        c = At(i);
        if (!IsMailChar(c)) {
            // Remembering the end of the failed run keeps a long one from being searched again
            // from each token start inside it.
            FMailFailEnd = i;
            return false;
        }
        if (c == '@')
            at = true;
        else if (c == '.' && at) {
            FP = i + 1;
            return true;
        }
    }
}

void TFountainParser::MailProc()
{
    FToken = tkMail;
    while (IsMailChar(At(FP)))
        ++FP;
}

bool TFountainParser::IsUrlStart()
{
    std::string_view rest = FText.substr(FP);
    // Compared with case. The order is free, since "http:" does not match "https:". FP moves only
    // on a match.
    for (std::string_view prefix : {"ftp:", "http:", "https:", "www."})
        if (rest.starts_with(prefix)) {
            FP += prefix.size();
            return true;
        }
    return false;
}

void TFountainParser::UrlProc()
{
    FToken = tkUrl;
    while (IsUrlChar(At(FP)))
        ++FP;
}

// Lets the routine for the next byte find the end of the word, then puts the kind back, which that
// routine has overwritten.
void TFountainParser::ReservedProc()
{
    (this->*FTables->FirstByte[At(FP)])();
    FToken = tkReserved;
}

void TFountainParser::NullProc()
{
    FToken = tkEnd;
}

void TFountainParser::TabProc()
{
    FToken = tkTab;
    ++FP;
}

void TFountainParser::LFProc()
{
    FToken = tkEnd;
    ++FP;
}

void TFountainParser::CRProc()
{
    FToken = tkEnd;
    ++FP;
    if (At(FP) == 10)
        ++FP;
}

void TFountainParser::CommentProc()
{
    FToken = tkComment;
    while (!EndsText(At(FP)))
        ++FP;
}

void TFountainParser::HexProc()
{
    FToken = tkHex;
    while (std::isxdigit(At(FP)))
        ++FP;
}

// "1.5e-3" and "1.e5" are each one tkFloat. A dot followed by neither a digit nor an "E" is left
// to the next token, while an "E" is taken even when no digits follow it.
void TFountainParser::NumberProc()
{
    FToken = FountainTokens::tkInteger;
    auto digits = [this] {
        while (IsDigit(At(FP)))
            ++FP;
    };
    auto exponent = [this, &digits] {
        ++FP; // the "E"
        if (At(FP) == '+' || At(FP) == '-')
            ++FP;
        digits();
    };
    auto isE = [](unsigned char c) { return c == 'E' || c == 'e'; };
    digits();
    if (At(FP) == '.') {
        FToken = tkFloat;
        if (IsDigit(At(FP + 1))) {
            ++FP;
            digits();
            if (isE(At(FP)))
                exponent();
        } else if (isE(At(FP + 1))) {
            ++FP;
            exponent();
        }
    } else if (isE(At(FP))) {
        FToken = tkFloat;
        exponent();
    }
}

void TFountainParser::IdentProc()
{
    FToken = tkIdent;
    while (IsWordByte(At(FP)))
        ++FP;
}

void TFountainParser::WideSymbolProc()
{
    unsigned char lead = At(FP);
    if (!WholePair(FP)) {
        SymbolProc();
        return;
    }
    unsigned char t = At(FP + 1);
    FToken = tkWideSymbol;
    // Takes one symbol, without forming runs. The ranges listed for leads 0x82 and 0x83 are the
    // gaps WideWordProc leaves between digits, letters and kana.
    bool pair = lead == 0x81 || InRange(lead, 0x84, 0x87) || (lead == 0x83 && InRange(t, 0x97, 0xF0)) ||
                (lead == 0x82 && (InRange(t, 0x40, 0x4E) || InRange(t, 0x59, 0x5F) || InRange(t, 0x7A, 0x80) ||
                                  InRange(t, 0x9B, 0x9E) || InRange(t, 0xF2, 0xFF)));
    FP += pair ? 2 : 1;
}

void TFountainParser::WideWordProc()
{
    unsigned char lead = At(FP);
    if (!WholePair(FP)) {
        SymbolProc();
        return;
    }
    unsigned char t = At(FP + 1);
    // A damaged pair: the lead byte alone, as a symbol, so that the row's scan goes on.
    if (t < 0x40 || (lead == 0x83 && t > 0xF0)) {
        FToken = tkWideSymbol;
        ++FP;
        return;
    }
    // The first pair is not stepped over beforehand: each test accepts the pair that selected it,
    // so a run started below takes at least two bytes.
    auto run = [this](TTokenKind Kind, auto InRun) {
        FToken = Kind;
        while (WholePair(FP) && InRun(At(FP), At(FP + 1)))
            FP += 2;
    };
    // 81 5B, the long vowel mark, and 81 7C are symbols by their lead byte but go on with a kana
    // run, so a word written with a long vowel stays whole.
    auto longVowel = [](unsigned char l, unsigned char t) { return l == 0x81 && (t == 0x5B || t == 0x7C); };
    if (lead == 0x82) {
        if (InRange(t, 0x4F, 0x58))
            run(tkWideNumber, [](unsigned char l, unsigned char t) {
                // 81 43 and 81 44 are the full-width comma and period, which keep a number with
                // separators in one token.
                return (l == 0x82 && InRange(t, 0x4F, 0x58)) || (l == 0x81 && InRange(t, 0x43, 0x44));
            });
        else if (InRange(t, 0x60, 0x79) || InRange(t, 0x81, 0x9A))
            run(tkWideAlpha, [](unsigned char l, unsigned char t) {
                return l == 0x82 && (InRange(t, 0x60, 0x79) || InRange(t, 0x81, 0x9A));
            });
        else if (InRange(t, 0x9F, 0xF1))
            run(tkHiragana, [longVowel](unsigned char l, unsigned char t) {
                return (l == 0x82 && InRange(t, 0x9F, 0xF1)) || longVowel(l, t);
            });
        else {
            FToken = tkWideSymbol;
            FP += 2;
        }
    } else if (InRange(t, 0x40, 0x96)) {
        run(tkKatakana, [longVowel](unsigned char l, unsigned char t) {
            return (l == 0x83 && InRange(t, 0x40, 0x96)) || longVowel(l, t);
        });
    } else {
        FToken = tkWideSymbol;
        FP += 2;
    }
}

void TFountainParser::KanjiProc()
{
    if (!WholePair(FP)) {
        SymbolProc();
        return;
    }
    FToken = tkKanji;
    for (;;) {
        unsigned char c = At(FP);
        // A lead byte with nothing after it is left to a token of its own.
        if (!(InRange(c, 0x88, 0x9F) || InRange(c, 0xE0, 0xFC)) || !WholePair(FP))
            return;
        // A byte up to 0x3F cannot be a trail byte, so only the lead is taken and that byte is
        // then judged on its own.
        FP += At(FP + 1) > 0x3F ? 2 : 1;
    }
}

void TFountainParser::KanaSymbolProc()
{
    FToken = tkKanaSymbol;
    ++FP;
}

void TFountainParser::KanaProc()
{
    FToken = tkKana;
    while (InRange(At(FP), 0xA6, 0xDF))
        ++FP;
}

void TFountainParser::SymbolProc()
{
    // The default of both tables and the way out for a lead byte without its partner. Moving one
    // byte on keeps the scan from standing still.
    FToken = tkSymbol;
    if (FP < FText.size())
        ++FP;
}

namespace {

// Steps over a quoted string from Pos, the opening quote already taken; a doubled quote stands
// for one, double-byte characters are stepped over whole.
size_t SkipQuoted(std::string_view Text, size_t Pos, char Quote)
{
    // Reads as 0 past the end, so looking one byte ahead needs no length test.
    auto at = [Text](size_t i) { return i < Text.size() ? static_cast<unsigned char>(Text[i]) : 0; };
    for (;;) {
        unsigned char c = at(Pos);
        if (c == 0 || c == 10 || c == 13)
            return Pos;
        if (c == static_cast<unsigned char>(Quote)) {
            // In 'it''s' the quote at 3 is followed by another, so both are passed; the one at 6
            // is followed by none, and 7 is returned.
            if (at(Pos + 1) != c)
                return Pos + 1;
            Pos += 2;
            continue;
        }
        // A lead byte right before a line break or the end counts as one byte, so that the break
        // is still seen.
        unsigned char t = at(Pos + 1);
        Pos += TFountainParser::IsLead(c) && !(t == 0 || t == 10 || t == 13) ? 2 : 1;
    }
}

} // namespace

void TFountainParser::SingleQuoteProc()
{
    FToken = tkSingleQuoted;
    // A continued string has its opening quote in an earlier row; skipping a byte here would lose
    // its first character, perhaps the closing quote.
    FP = SkipQuoted(FText, FContinues ? FP : FP + 1, '\'');
}

void TFountainParser::DoubleQuoteProc()
{
    FToken = tkDoubleQuoted;
    FP = SkipQuoted(FText, FContinues ? FP : FP + 1, '"');
}

void TFountainParser::PlatformCharProc()
{
    if (!WholePair(FP)) {
        SymbolProc();
        return;
    }
    unsigned code = At(FP) << 8 | At(FP + 1);
    // Takes a single pair and sorts it by its 16-bit code: 87 40 gives 0x8740, a platform
    // character, while 88 9F is just past the first range and is tkKanji.
    FToken = (code >= 0x8540 && code <= 0x889E) || (code >= 0xEB40 && code <= 0xEFFC) || code >= 0xF040
                 ? tkPlatformChar
                 : tkKanji;
    FP += 2;
}

void TFountainParser::EntityProc()
{
    FToken = tkEntity;
    if (!FContinues)
        ++FP;
    for (const char* name : EntityNames) {
        size_t n = std::char_traits<char>::length(name);
        size_t i = 0;
        while (i < n && UpperTable.Map[At(FP + i)] == UpperTable.Map[static_cast<unsigned char>(name[i])])
            ++i;
        // A word byte after the name means a longer word: in "&notit" the name "not" is passed
        // over.
        if (i < n || IsWordByte(At(FP + n)))
            continue;
        FP += n;
        if (At(FP) == ';') {
            ++FP;
            return;
        }
        break;
    }
    // Only a listed name closed by ";" keeps tkEntity. Everything else ends here, where IdentProc
    // takes the remaining word bytes and changes the kind to tkIdent.
    IdentProc();
}

// State comes in as the start of Row and goes out as the start of the row after it, so rows must
// be parsed in order. A wrapped row is scanned joined to its successor, because a token that
// crosses the boundary can be recognised only with both parts in view.
void TFountainParser::ParseRow(const TEditorStringList& Rows, int Row, TRowAttributeData& State)
{
    const bool wrapped = Rows.RowKind(Row) == rkWrapped;
    // Such a token swallows whole rows: the state passes through unscanned while the line is
    // wrapped, and the line's last row ends it.
    if (SkipRowKinds().Contains(State.ContinuedToken)) {
        if (!wrapped) {
            State.ContinuedToken = tkEnd;
            State.RemainLength = 0;
        }
        return;
    }
    std::string_view rowText = Rows.Text(Row);
    // An empty row or one of spaces changes nothing, so an open bracket or a continued token
    // carries on past it.
    if (rowText.find_first_not_of(' ') == std::string::npos)
        return;
    const size_t L = rowText.size();
    const bool hasNext = wrapped && Row + 1 < Rows.Count();
    std::string_view text = rowText;
    if (hasNext) {
        // The rows of a wrapped line mostly lie side by side in one block: no copy then.
        std::string_view next = Rows.Text(Row + 1);
        if (!next.empty() && next.data() == rowText.data() + L) {
            text = std::string_view(rowText.data(), L + next.size());
        } else {
            FRowBuffer.assign(rowText);
            FRowBuffer.append(next);
            text = FRowBuffer;
        }
    }
    int savedBracket = State.BracketIndex;
    int savedState1 = State.ParserState1;
    Start(text, State);
    TTokenKind kind;
    bool cut = false;
    while ((kind = NextToken()) != tkEnd) {
        State.BracketIndex = FBracketIndex;
        if (kind == tkBracket)
            savedBracket = FLastBracketItem;
        savedState1 = FParserState1;
        // L is the boundary between the two rows. A token ending exactly there is not cut, and
        // without a joined row no token can end beyond it.
        if (FTokenEnd > L) {
            cut = true;
            break;
        }
        State.ParserState1 = FParserState1;
        State.ParserState3 = FParserState3;
    }
    State.RemainLength = 0;
    State.ContinuedToken = tkEnd;
    if (!cut)
        return;
    // The token lies wholly in the next row, which will find it itself. The loop has already
    // stored the index of a bracket that may have opened there, so it is taken back.
    if (FTokenStart >= L) {
        State.BracketIndex = -1;
        return;
    }
    // The bytes of the token in the next row. With "foo ba" and "r = 1", L is 6 and "bar" ends at
    // 7, so E is 1 and the next row takes one byte as tkIdent.
    const int E = int(FTokenEnd - L);
    State.ParserState1 = savedState1;
    if (kind == tkBracket) {
        if (FBracketIndex == -1) {
            State.BracketIndex = savedBracket;
            TFountainBracketItem* item = BracketItem(savedBracket);
            if (item && size_t(E) < item->RightBracket().size()) {
                State.ContinuedToken = tkBracket;
                State.RemainLength = E;
            }
        }
        // Still open at the end of the scanned text: the next row starts inside the bracket.
        return;
    }
    // Must be done while the word is whole, since neither half would be found in the list.
    CheckReserved(kind);
    State.ContinuedToken = kind;
    const bool toTheEnd = FTokenEnd == FText.size();
    // A string that closes in the next row is not scanned there again: a row that starts
    // between the two quotes of a doubled quote would take the second one for the closing one.
    if (MultiRowKinds().Contains(kind) && toTheEnd)
        return;
    // A token that fills the next row may run on into the row after it, which was not scanned. Its
    // length is then unknown, so the remainder stays 0 and the next row scans on with the Continue
    // routine.
    const bool nextGoesOn = Row + 1 >= Rows.Count() || Rows.RowKind(Row + 1) == rkWrapped;
    if (toTheEnd && nextGoesOn)
        return;
    State.RemainLength = E;
}
