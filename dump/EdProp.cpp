/*
 * Keeps editor settings in a holder and moves them in and out by value. AfterConstruction builds
 * the option objects and must run before anything else uses them, because the setters assign into
 * existing objects. CopyFrom is the one way into a holder, used by Assign for either kind of
 * source and by AssignTo when the target is another holder; AssignTo writes to an editor itself,
 * since the order of the wrap settings matters there. Simple values report a change through
 * events, option objects do not.
 */
#include "dump/EdProp.h"

TEditorProp::~TEditorProp() = default;

const TPropList& TEditorProp::PublishedProperties() const
{
    using P = TEditorProp;
    // Built on the first call and shared by all holders. The defaults given here also stand in the
    // header's initialisers and in AfterConstruction, so a change to one must be made in all
    // three.
    static const TPropList List = InheritProperties(TFileExtComponent::PublishedProperties(), {
        IntegerProp<P>("Color", &P::Color, &P::SetColor, clWindow),
        ObjectProp<P>("Caret", &P::Caret, &P::SetCaret),
        ObjectProp<P>("Font", &P::Font, &P::SetFont),
        EnumProp<P>("HitStyle", &P::HitStyle, &P::SetHitStyle, {"hsSelect", "hsDraw", "hsCaret"}, hsSelect),
        ObjectProp<P>("Imagebar", &P::Imagebar, &P::SetImagebar),
        ObjectProp<P>("Leftbar", &P::Leftbar, &P::SetLeftbar),
        ObjectProp<P>("Margin", &P::Margin, &P::SetMargin),
        ObjectProp<P>("Marks", &P::Marks, &P::SetMarks),
        ObjectProp<P>("ReserveWordList", &P::ReserveWordList, &P::SetReserveWordList),
        ObjectProp<P>("Ruler", &P::Ruler, &P::SetRuler),
        EnumProp<P>("ScrollBars", &P::ScrollBars, &P::SetScrollBars,
                    {"ssNone", "ssHorizontal", "ssVertical", "ssBoth"}, ssNone),
        ObjectProp<P>("Speed", &P::Speed, &P::SetSpeed),
        ObjectProp<P>("View", &P::View, &P::SetView),
        BoolProp<P>("WordWrap", &P::WordWrap, &P::SetWordWrap, false),
        ObjectProp<P>("WrapOption", &P::WrapOption, &P::SetWrapOption),
        EnumProp<P>("ScrollbarSumOption", &P::ScrollbarSumOption, &P::SetScrollbarSumOption,
                    {"tsFixSize", "tsAutoSize"}, tsAutoSize),
        BoolProp<P>("bHScrollMax", &P::bHScrollMax, &P::SetbHScrollMax, true),
    });
    return List;
}

// The factories are called here and not in a constructor, where a derived class's overrides would
// not yet take effect. Until this has run the option pointers are null.
void TEditorProp::AfterConstruction()
{
    TFileExtComponent::AfterConstruction();
    FCaret = CreateCaret();
    FFont = std::make_unique<TFont>();
    FImagebar = CreateImagebar();
    FLeftbar = CreateLeftbar();
    FMargin = CreateMargin();
    FMarks = CreateMarks();
    FReserveWordList = std::make_unique<TStringList>();
    // A string list looks for duplicates only while it is sorted, so both settings are needed to
    // drop repeated words.
    FReserveWordList->SetDuplicates(dupIgnore);
    FReserveWordList->SetSorted(true);
    FRuler = CreateRuler();
    FView = CreateViewInfo();
    FSpeed = CreateSpeed();
    FWrapOption = CreateWrapOption();
    // The fields are written directly, so setting the defaults raises no change event.
    FColor = clWindow;
    FFont->SetName("FixedSys");
    FFont->SetColor(clWindowText);
    FHitStyle = hsSelect;
    FScrollBars = ssNone;
    FWordWrap = false;
    FScrollbarSumOption = tsAutoSize;
    FHScrollMax = true;
}

// A derived class can override a factory to supply its own kind of option object. The holder takes
// ownership, and the result must not be null because the setters use it unchecked.
std::unique_ptr<TEditorCaret> TEditorProp::CreateCaret() { return std::make_unique<TEditorCaret>(); }
std::unique_ptr<TEditorImagebar> TEditorProp::CreateImagebar() { return std::make_unique<TEditorImagebar>(); }
std::unique_ptr<TEditorLeftbar> TEditorProp::CreateLeftbar() { return std::make_unique<TEditorLeftbar>(); }
std::unique_ptr<TEditorMargin> TEditorProp::CreateMargin() { return std::make_unique<TEditorMargin>(); }
std::unique_ptr<TEditorMarks> TEditorProp::CreateMarks() { return std::make_unique<TEditorMarks>(); }
std::unique_ptr<TEditorRuler> TEditorProp::CreateRuler() { return std::make_unique<TEditorRuler>(); }
std::unique_ptr<TEditorSpeed> TEditorProp::CreateSpeed() { return std::make_unique<TEditorSpeed>(); }
std::unique_ptr<TEditorWrapOption> TEditorProp::CreateWrapOption() { return std::make_unique<TEditorWrapOption>(); }

std::unique_ptr<TEditorViewInfo> TEditorProp::CreateViewInfo()
{
    // Unlike the other option objects, this one is made with a reference to its holder.
    return CreateEditorViewInfo<TEditorViewInfo>(this);
}

// The handler gets the holder as sender; an event nobody has set is skipped.
void TEditorProp::Notify(const TNotifyEvent& Event)
{
    if (Event)
        Event(this);
}

// The value is stored before the event, so a handler that asks for the colour gets the new one.
// Setting the colour it already has, such as clWindow on a fresh holder, does nothing. The next
// three setters follow the same pattern.
void TEditorProp::SetColor(TColor Value)
{
    if (FColor == Value)
        return;
    FColor = Value;
    Notify(FOnColorChange);
}

void TEditorProp::SetHitStyle(TEditorHitStyle Value)
{
    if (FHitStyle == Value)
        return;
    FHitStyle = Value;
    Notify(FOnHitStyleChange);
}

void TEditorProp::SetScrollBars(TScrollStyle Value)
{
    if (FScrollBars == Value)
        return;
    FScrollBars = Value;
    Notify(FOnScrollBarsChange);
}

// Only records the choice; rows are wrapped when AssignTo hands it to an editor.
void TEditorProp::SetWordWrap(bool Value)
{
    if (FWordWrap == Value)
        return;
    FWordWrap = Value;
    Notify(FOnWordWrapChange);
}

// Option objects are copied into the holder's own, so pointers handed out earlier by the getters
// stay valid. Colour, scroll bars and word wrap go through their setters and raise events for
// values that differ. A handler may thus run while later settings are still the old ones.
template <class TSource>
void TEditorProp::CopyFrom(TSource& Source, TStrings* FileExts, bool HitStyleSetter)
{
    SetColor(Source.Color());
    SetCaret(Source.Caret());
    SetFont(Source.Font());
    // Assign passes false, so a new hit style arrives without OnHitStyleChange; AssignTo passes
    // true and the event is raised.
    if (HitStyleSetter)
        SetHitStyle(Source.HitStyle());
    else
        FHitStyle = Source.HitStyle();
    SetImagebar(Source.Imagebar());
    SetLeftbar(Source.Leftbar());
    SetMargin(Source.Margin());
    SetMarks(Source.Marks());
    SetReserveWordList(Source.ReserveWordList());
    SetRuler(Source.Ruler());
    SetScrollBars(Source.ScrollBars());
    SetSpeed(Source.Speed());
    SetView(Source.View());
    SetWordWrap(Source.WordWrap());
    SetWrapOption(Source.WrapOption());
    // An editor source comes with a null list, and the holder then keeps its own extensions.
    if (FileExts)
        SetFileExtList(FileExts);
    // These two have no change event, so writing the fields does the same as their setters.
    FScrollbarSumOption = Source.ScrollbarSumOption();
    FHScrollMax = Source.bHScrollMax();
}

// A null source or one of another class fails both casts and is left to the base class.
void TEditorProp::Assign(TPersistent* Source)
{
    if (auto* editor = dynamic_cast<TTextEditor*>(Source))
        CopyFrom(*editor, nullptr, false);
    else if (auto* holder = dynamic_cast<TEditorProp*>(Source))
        CopyFrom(*holder, holder->FileExtList(), false);
    else
        TFileExtComponent::Assign(Source);
}

void TEditorProp::AssignTo(TPersistent* Dest)
{
    // The editor is given pointers to the option objects, but the holder goes on owning them. The
    // file-extension list is not passed on to an editor.
    if (auto* editor = dynamic_cast<TTextEditor*>(Dest)) {
        editor->SetColor(FColor);
        editor->SetCaretOptions(FCaret.get());
        editor->SetFont(FFont.get());
        editor->SetHitStyle(FHitStyle);
        editor->SetImagebar(FImagebar.get());
        editor->SetLeftbar(FLeftbar.get());
        editor->SetMargin(FMargin.get());
        editor->SetMarks(FMarks.get());
        editor->SetReserveWordList(FReserveWordList.get());
        editor->SetRuler(FRuler.get());
        editor->SetScrollBars(FScrollBars);
        editor->SetSpeed(FSpeed.get());
        editor->SetView(FView.get());
        editor->SetScrollbarSumOption(FScrollbarSumOption);
        editor->SetbHScrollMax(FHScrollMax);
        // Word wrap goes on only after the new option is in, so the rows wrap once.
        if (FWordWrap) {
            editor->SetWrapOption(FWrapOption.get());
            editor->SetWordWrap(true);
        } else {
            // The reverse order when wrap is off: it is switched off first, so the new option does
            // not wrap rows that are about to be unwrapped.
            editor->SetWordWrap(false);
            editor->SetWrapOption(FWrapOption.get());
        }
    } else if (auto* holder = dynamic_cast<TEditorProp*>(Dest)) {
        // The target does the copying, so its own change events are raised, not this holder's.
        holder->CopyFrom(*this, FileExtList(), true);
    } else {
        TFileExtComponent::AssignTo(Dest);
    }
}
