#include "editor/EdFountain.h"

#include "framework/SysUtils.h"

namespace {

const std::vector<std::string> FontStyleNames{"fsBold", "fsItalic", "fsUnderline", "fsStrikeOut"};

struct TColorTemplate
{
    TFountainColor* Template;
    int Mask;
};

// The fountain colour a walked property holds, or nullptr.
TFountainColor* ColorOf(TPersistent* Obj, const TPropInfo& Prop)
{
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
    if (Count() >= MaxBrackets)
        throw Exception("TFountainBracketCollection\r\nYou can not add item over " + IntToStr(MaxBrackets));
    return TNotifyCollection::Add();
}

// ---------------------------------------------------------------------------------------------
// TFountain

TFountain::TFountain(TComponent* AOwner) : TFileExtComponent(AOwner), FViewFont(std::make_unique<TFont>()) {}

TFountain::~TFountain()
{
    delete FBrackets;
    delete FReserveWordList;
    delete FReserve;
    delete FOutLineWordList;
}

const TPropList& TFountain::PublishedProperties() const
{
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

void TFountain::AfterConstruction()
{
    TFileExtComponent::AfterConstruction();
    FNotifier = std::make_unique<TNotifyEventList>(this);
    FBrackets = CreateBrackets();
    InitBrackets();
    FReserveWordList = NewWordList();
    InitReserveWordList();
    CreateReserve();
    FOutLineWordList = NewWordList();
    InitFountain();
    FViewFont->SetColor(clWindowText);
    FOrgFont = false;
    FOrgEditor = false;
    FOrgWrap = false;
    FTabCount = 4;
    FBackColor = 0xFFFFFF;
    FAutoWrap = 0;
}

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
