/*
 * Splits editor text into tokens and gives each token a colour. At a token's start the parser
 * tries its tests in a fixed order; a successful test defined here moves FP past the opening, then
 * the matching Proc sets FToken and runs to the token's end, and TokenColor maps that kind to a
 * colour object. The fountain holds the settings the tests read and owns the colours. A changed
 * colour reports to its TEditorColors, which passes the change to the fountain's notifier. Colors
 * exists only once AfterConstruction has run.
 */
#include "editor/EditorFountain.h"

#include "framework/SysUtils.h"

#include <cctype>

// ---------------------------------------------------------------------------------------------
// TEditorColors

TEditorColors::TEditorColors(TEditorFountain* AOwner)
    : FOwner(AOwner), FAnk(NewColor()), FComment(NewColor()), FDBCS(NewColor()), FHit(NewColor()),
      FInt(NewColor()), FMail(NewColor()), FSelect(NewColor()), FStr(NewColor()), FSymbol(NewColor()),
      FUrl(NewColor())
{
    FSelect->SetBkColor(clNavy);
    FSelect->SetColor(clWhite);
}

TEditorColors::~TEditorColors()
{
    // Reserve is missing here because it belongs to the fountain.
    for (TEditorColor* color : {FAnk, FComment, FDBCS, FHit, FInt, FMail, FSelect, FStr, FSymbol, FUrl})
        delete color;
}

TEditorColor* TEditorColors::NewColor()
{
    auto* color = new TEditorColor;
    // The handler holds a bare this, which is valid as long as the colour lives, since the
    // destructor above deletes the colours.
    color->SetOnChange([this](TObject* Sender) { ChildChanged(Sender); });
    return color;
}

const TPropList& TEditorColors::PublishedProperties() const
{
    using C = TEditorColors;
    // Built on the first call and shared by every instance. The names "Select" and "Hit" are
    // compared in TEditorFountain::ApplyColorProp, so renaming them here means changing them
    // there.
    static const TPropList List = InheritProperties(TNotifyPersistent::PublishedProperties(), {
        ObjectProp<C>("Ank", &C::Ank, &C::SetAnk),
        ObjectProp<C>("Comment", &C::Comment, &C::SetComment),
        ObjectProp<C>("DBCS", &C::DBCS, &C::SetDBCS),
        ObjectProp<C>("Hit", &C::Hit, &C::SetHit),
        ObjectProp<C>("Int", &C::Int, &C::SetInt),
        ObjectProp<C>("Mail", &C::Mail, &C::SetMail),
        ObjectProp<C>("Reserve", &C::Reserve, &C::SetReserve),
        ObjectProp<C>("Select", &C::Select, &C::SetSelect),
        ObjectProp<C>("Str", &C::Str, &C::SetStr),
        ObjectProp<C>("Symbol", &C::Symbol, &C::SetSymbol),
        ObjectProp<C>("Url", &C::Url, &C::SetUrl),
    });
    return List;
}

TPersistent* TEditorColors::GetOwner() const
{
    return FOwner;
}

TFountainColor* TEditorColors::Reserve() const
{
    return FOwner ? FOwner->Reserve() : nullptr;
}

void TEditorColors::SetReserve(TFountainColor* Value)
{
    if (FOwner)
        FOwner->SetReserve(Value);
}

void TEditorColors::Assign(TPersistent* Source)
{
    // A null Source fails the cast as well and goes to the inherited Assign, as does an object of
    // another type.
    auto* source = dynamic_cast<TEditorColors*>(Source);
    if (!source) {
        TNotifyPersistent::Assign(Source);
        return;
    }
    // Reserve is the fountain's and reports to its notifier directly: hold that too, so that
    // the editors hear of the copy once.
    TNotifyEventList* notifier = FOwner ? FOwner->Notifier() : nullptr;
    // The notifier is held first and released last, so that whatever this object's own EndUpdate
    // passes on still falls inside the notifier's hold.
    if (notifier)
        notifier->BeginUpdate();
    BeginUpdate();
    try {
        SetAnk(source->FAnk);
        SetComment(source->FComment);
        SetDBCS(source->FDBCS);
        SetHit(source->FHit);
        SetInt(source->FInt);
        SetMail(source->FMail);
        // A source without an owner has no Reserve; the target's reserve colour then stays as it
        // was.
        if (source->Reserve())
            SetReserve(source->Reserve());
        SetSelect(source->FSelect);
        SetStr(source->FStr);
        SetSymbol(source->FSymbol);
        SetUrl(source->FUrl);
    } catch (...) {
        // Both holds are released on this path too, in reverse order; otherwise a failed copy
        // would leave them open for good.
        EndUpdate();
        if (notifier)
            notifier->EndUpdate();
        throw;
    }
    EndUpdate();
    if (notifier)
        notifier->EndUpdate();
}

// ---------------------------------------------------------------------------------------------
// TEditorBracketCollection

namespace {

// Every item's colour changed as Change says, inside one update of the collection.
template <class F>
void ChangeItemColors(TFountainBracketCollection* Brackets, F Change)
{
    Brackets->BeginUpdate();
    try {
        for (int i = 0; i < Brackets->Count(); ++i)
            Change(Brackets->Items(i)->ItemColor());
    } catch (...) {
        // The update must be closed before the exception leaves, or the collection would stay in
        // its updating state.
        Brackets->EndUpdate();
        throw;
    }
    Brackets->EndUpdate();
}

} // namespace

void TEditorBracketCollection::SetBkColor(TColor Value)
{
    ChangeItemColors(this, [Value](TFountainColor* Color) { Color->SetBkColor(Value); });
}

void TEditorBracketCollection::SetColor(TColor Value)
{
    ChangeItemColors(this, [Value](TFountainColor* Color) { Color->SetColor(Value); });
}

void TEditorBracketCollection::SetStyle(TFontStyles Value)
{
    ChangeItemColors(this, [Value](TFountainColor* Color) { Color->SetStyle(Value); });
}

// ---------------------------------------------------------------------------------------------
// TEditorFountain

TEditorFountain::~TEditorFountain()
{
    // Still nullptr when AfterConstruction never ran, which delete accepts.
    delete FColors;
}

const TPropList& TEditorFountain::PublishedProperties() const
{
    using F = TEditorFountain;
    static const TPropList List = InheritProperties(TFountain::PublishedProperties(), {
        ObjectProp<F>("Colors", &F::Colors, &F::SetColors),
        StringProp<F>("Commenter", &F::Commenter, &F::SetCommenter, ""),
        BoolProp<F>("ControlCode", &F::ControlCode, &F::SetControlCode, false),
        StringProp<F>("HexPrefix", &F::HexPrefix, &F::SetHexPrefix, ""),
        BoolProp<F>("Mail", &F::Mail, &F::SetMail, false),
        StringProp<F>("Quotation", &F::Quotation, &F::SetQuotation, ""),
        BoolProp<F>("Url", &F::Url, &F::SetUrl, false),
    });
    return List;
}

void TEditorFountain::AfterConstruction()
{
    TFountain::AfterConstruction();
    // CreateColors is virtual: called from a constructor it would not reach a derived class's
    // override. Until this line SetColors has no object to assign to.
    FColors = CreateColors();
}

std::unique_ptr<TFountainParser> TEditorFountain::CreateParser()
{
    return std::make_unique<TEditorParser>(this);
}

TEditorColors* TEditorFountain::CreateColors()
{
    auto* colors = new TEditorColors(this);
    TNotifyEventList* notifier = Notifier();
    colors->SetOnChange([notifier](TObject* Sender) { notifier->ChildChanged(Sender); });
    return colors;
}

TFountainBracketCollection* TEditorFountain::CreateBrackets()
{
    // EditorBrackets casts Brackets() to this type without a check, so an override must also
    // return a TEditorBracketCollection or a class derived from it.
    auto* brackets = new TEditorBracketCollection(this);
    TNotifyEventList* notifier = Notifier();
    brackets->SetOnChange([notifier](TObject* Sender) { notifier->ChildChanged(Sender); });
    return brackets;
}

void TEditorFountain::ApplyColorProp(void* Data, TPersistent* Obj, const TPropInfo& Prop, TTypeKind Kind)
{
    // Skipping these two by name leaves the selection and search-hit colours untouched when
    // SetAllBkColor, SetAllColor or SetAllStyle recolours the rest.
    if (Prop.Name != "Select" && Prop.Name != "Hit")
        TFountain::ApplyColorProp(Data, Obj, Prop, Kind);
}

// Mask names the field to take from Template: the callers below pass 1 for BkColor, 2 for Color
// and 4 for Style. Template is a local of the caller with only that field set, so a wrong bit
// would spread a default value over the colours.
void TEditorFountain::SetAllFrom(TFountainColor& Template, int Mask)
{
    Notifier()->BeginUpdate();
    try {
        SetColorsFrom(FColors, &Template, Mask);
    } catch (...) {
        Notifier()->EndUpdate();
        throw;
    }
    Notifier()->EndUpdate();
}

void TEditorFountain::SetAllBkColor(TColor Value)
{
    TFountainColor colour;
    colour.SetBkColor(Value);
    SetAllFrom(colour, 1);
}

void TEditorFountain::SetAllColor(TColor Value)
{
    TFountainColor colour;
    colour.SetColor(Value);
    SetAllFrom(colour, 2);
}

void TEditorFountain::SetAllStyle(TFontStyles Value)
{
    TFountainColor colour;
    colour.SetStyle(Value);
    SetAllFrom(colour, 4);
}

// ---------------------------------------------------------------------------------------------
// TEditorParser

using namespace FountainTokens;

namespace {

// The hexadecimal prefix is compared through this: only "a" to "z" change.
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

bool IsDigitByte(unsigned char C) { return C >= '0' && C <= '9'; }

} // namespace

TEditorParser::TEditorParser(TEditorFountain* Fountain) : TFountainParser(Fountain) {}

void TEditorParser::InitMethodTables(TMethodTables& Tables) const
{
    // The inherited tables are filled first, so the three entries below are not overwritten by
    // them.
    TFountainParser::InitMethodTables(Tables);
    // The cast to the base class's member pointer type holds only if the tables are used with a
    // TEditorParser object. Each Proc is entered under the token kind it sets itself.
    Tables.Continue[tkQuotation] = static_cast<TTokenProc>(&TEditorParser::QuotationProc);
    Tables.Continue[tkHashNumber] = static_cast<TTokenProc>(&TEditorParser::HashProc);
    Tables.Continue[tkHashHex] = static_cast<TTokenProc>(&TEditorParser::HashHexProc);
}

void TEditorParser::TokenStartProc()
{
    // The order matters, because the first test that succeeds decides the token. "#$" is tried
    // before "#": the other way round, "#$0D" would become a "#" without digits followed by a
    // separate "$0D". When no test succeeds, the first byte picks the Proc from the table.
    TEditorFountain* fountain = EditorFountain();
    if (FBracketIndex != -2 && IsBracketStart())
        BracketProc();
    else if (fountain->Mail() && IsMailStart())
        MailProc();
    else if (fountain->Url() && IsUrlStart())
        UrlProc();
    else if (IsCommenterStart())
        CommentProc();
    else if (IsQuotationStart())
        QuotationProc();
    else if (IsHashHexStart())
        HashHexProc();
    else if (IsHashStart())
        HashProc();
    else if (IsHexPrefixStart())
        HexProc();
    else
        (this->*MethodTables().FirstByte[At(FP)])();
}

size_t TEditorParser::CharLength(size_t I) const
{
    // A lead byte without a usable trail counts as one byte, so a scan that steps by this length
    // cannot jump over the end of the text.
    return IsLead(At(I)) && WholePair(I) && !EndsText(At(I + 1)) ? 2 : 1;
}

std::string_view TEditorParser::QuoteChar() const
{
    // The view points into the fountain's own string and must not be kept across a SetQuotation.
    std::string_view q = EditorFountain()->Quotation();
    if (q.empty())
        return q;
    // Just the first character counts: a Quotation of two ASCII characters uses the first and
    // ignores the second.
    return q.substr(0, IsLead(static_cast<unsigned char>(q[0])) && q.size() > 1 ? 2 : 1);
}

bool TEditorParser::IsQuotationStart()
{
    const std::string& quotation = EditorFountain()->Quotation();
    if (quotation.empty() || At(FP) != static_cast<unsigned char>(quotation[0]))
        return false;
    std::string_view q = QuoteChar();
    // Whole characters only: the lead byte of a double-byte quote is the lead byte of many
    // other characters, and its trail byte may look like an ASCII quote.
    if (q.empty() || CharLength(FP) != q.size() || FText.substr(FP, q.size()) != q)
        return false;
    // FP moves only on success; after a failed test the next one in TokenStartProc starts from the
    // same byte.
    FP += q.size();
    return true;
}

void TEditorParser::QuotationProc()
{
    std::string_view q = QuoteChar();
    // With no quotation character there is no closing to look for, so FP stays where it is.
    if (q.empty()) {
        FToken = tkEnd;
        return;
    }
    FToken = tkQuotation;
    auto isQuote = [this, q](size_t I) { return CharLength(I) == q.size() && FText.substr(I, q.size()) == q; };
    for (;;) {
        // The text ended before a closing quote. The token is still tkQuotation, one of the kinds
        // MultiRowKinds lists.
        if (EndsText(At(FP)))
            return;
        if (isQuote(FP)) {
            FP += q.size();
            // A doubled quote stands for a quote inside the string. With ' as the quote, 'it''s'
            // is one token: after "it" both quotes are skipped, and the one after "s" has no
            // partner and closes it.
            if (!isQuote(FP))
                return;
            FP += q.size();
            continue;
        }
        FP += CharLength(FP);
    }
}

bool TEditorParser::IsCommenterStart()
{
    const std::string& commenter = EditorFountain()->Commenter();
    // The first byte is compared before the whole string to turn most positions away cheaply. Case
    // counts here, unlike in IsHexPrefixStart.
    if (commenter.empty() || At(FP) != static_cast<unsigned char>(commenter[0]) || !FText.substr(FP).starts_with(commenter))
        return false;
    FP += commenter.size();
    return true;
}

bool TEditorParser::IsHexPrefixStart()
{
    const std::string& prefix = EditorFountain()->HexPrefix();
    // The length test comes first, so the loop below stays inside the text. The subtraction is
    // unsigned and needs FP to be no greater than the text's size. A prefix "0x" also accepts
    // "0X".
    if (prefix.empty() || FText.size() - FP < prefix.size() ||
        UpperTable.Map[At(FP)] != UpperTable.Map[static_cast<unsigned char>(prefix[0])])
        return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (UpperTable.Map[At(FP + i)] != UpperTable.Map[static_cast<unsigned char>(prefix[i])])
            return false;
    FP += prefix.size();
    return true;
}

bool TEditorParser::IsHashHexStart()
{
    if (!EditorFountain()->ControlCode() || At(FP) != '#' || At(FP + 1) != '$')
        return false;
    FP += 2;
    return true;
}

void TEditorParser::HashHexProc()
{
    FToken = tkHashHex;
    // No digit is required: "#$" alone is a token of two bytes. In "#$0Dx" the token ends before
    // the "x".
    while (std::isxdigit(At(FP)))
        ++FP;
}

bool TEditorParser::IsHashStart()
{
    if (!EditorFountain()->ControlCode() || At(FP) != '#')
        return false;
    ++FP;
    return true;
}

void TEditorParser::HashProc()
{
    FToken = tkHashNumber;
    // Stops at the first byte that is no decimal digit, so "#13#10" gives two tokens, "#13" and
    // "#10". A lone "#" is a token too.
    while (IsDigitByte(At(FP)))
        ++FP;
}

TFountainColor* TEditorParser::TokenColor()
{
    // Asked before the token kind, so a reserved word gets the Reserve colour even when its kind
    // has a colour of its own below.
    if (IsReserveWord())
        return FFountain->Reserve();
    TEditorColors* colors = EditorFountain()->Colors();
    switch (FToken) {
    case tkSymbol:
        return colors->Symbol();
    case FountainTokens::tkInteger:
    case tkFloat:
    case tkHex:
        return colors->Int();
    case tkBracket: {
        // The index may lead to no item, in which case the token has no colour.
        TFountainBracketItem* item = BracketItem(FLastBracketItem);
        return item ? item->ItemColor() : nullptr;
    }
    case tkComment:
        return colors->Comment();
    case tkReserved:
        return FFountain->Reserve();
    case tkIdent:
        return colors->Ank();
    case tkWideSymbol:
    case tkWideNumber:
    case tkWideAlpha:
    case tkHiragana:
    case tkKatakana:
    case tkKanji:
    case tkKanaSymbol:
    case tkKana:
        return colors->DBCS();
    case tkUrl:
        return colors->Url();
    case tkMail:
        return colors->Mail();
    // The quoted text and both forms of character code share one colour.
    case tkQuotation:
    case tkHashNumber:
    case tkHashHex:
        return colors->Str();
    // Callers must be ready for nullptr: a kind without a case above has no colour of its own.
    default:
        return nullptr;
    }
}
