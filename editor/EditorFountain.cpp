#include "editor/EditorFountain.h"

#include "framework/SysUtils.h"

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
    for (TEditorColor* color : {FAnk, FComment, FDBCS, FHit, FInt, FMail, FSelect, FStr, FSymbol, FUrl})
        delete color;
}

TEditorColor* TEditorColors::NewColor()
{
    auto* color = new TEditorColor;
    color->SetOnChange([this](TObject* Sender) { ChildChanged(Sender); });
    return color;
}

const TPropList& TEditorColors::PublishedProperties() const
{
    using C = TEditorColors;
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
    auto* source = dynamic_cast<TEditorColors*>(Source);
    if (!source) {
        TNotifyPersistent::Assign(Source);
        return;
    }
    // Reserve is the fountain's and reports to its notifier directly: hold that too, so that
    // the editors hear of the copy once.
    TNotifyEventList* notifier = FOwner ? FOwner->Notifier() : nullptr;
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
        if (source->Reserve())
            SetReserve(source->Reserve());
        SetSelect(source->FSelect);
        SetStr(source->FStr);
        SetSymbol(source->FSymbol);
        SetUrl(source->FUrl);
    } catch (...) {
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
    FColors = CreateColors();
}

std::unique_ptr<TFountainParser> TEditorFountain::CreateParser()
{
    // Stands in until the editor's parser exists.
    throw Exception("TEditorFountain.CreateParser: the editor parser is not built yet");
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
    auto* brackets = new TEditorBracketCollection(this);
    TNotifyEventList* notifier = Notifier();
    brackets->SetOnChange([notifier](TObject* Sender) { notifier->ChildChanged(Sender); });
    return brackets;
}

void TEditorFountain::ApplyColorProp(void* Data, TPersistent* Obj, const TPropInfo& Prop, TTypeKind Kind)
{
    if (Prop.Name != "Select" && Prop.Name != "Hit")
        TFountain::ApplyColorProp(Data, Obj, Prop, Kind);
}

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
