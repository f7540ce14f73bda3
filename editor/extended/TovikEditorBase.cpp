/*
 * Sets up the extended editor: its tree of option objects, its guide lines and the small overrides
 * that change scrolling, caret, selection and change handling. A change to a mark goes from the
 * child object through its TTovikEditorExMarks to the editor's OptionChanged, while a change to a
 * guide line reaches TVerticalLines::Update and invalidates the window. AfterConstruction makes
 * these objects, so an editor is usable only after it has run. The preview flag, the pending
 * select-all and the stale flag of the bracket match are state that several methods share.
 */
#include "editor/extended/TovikEditorBase.h"

#include "framework/Handles.h"

#include <algorithm>

namespace {

// The names stand in the order of TTovikExSearchOption, so that index and bit agree: tvWholeWord
// is entry 3 and bit 1 << 3 = 8. A new option needs its name at the same place here.
const std::vector<std::string> ExSearchOptionNames = {
    "tvMatchCase", "tvRegexp",      "tvFuzzy",      "tvWholeWord",        "tvFindArea",
    "tvFastReplace", "tvEscSeq", "tvNextEditor", "tvSelectAreaSearch",
};

} // namespace

// ---------------------------------------------------------------------------------------------
// TTovikEditorExMarks

template <class T> std::unique_ptr<T> TTovikEditorExMarks::Child()
{
    // The handler holds a bare pointer to this marks object, which owns the child. The marks
    // object must therefore stay at its address while the child lives.
    auto child = std::make_unique<T>();
    child->SetOnChange([this](TObject* Sender) { ChildChanged(Sender); });
    return child;
}

// The children are made in the order the members are declared. The body then sets defaults through
// the ordinary setters; the editor attaches its own handler only after construction, so it hears
// nothing of them.
TTovikEditorExMarks::TTovikEditorExMarks()
    : FDBSpaceMark(Child<TEditorMark>()), FSpaceMark(Child<TEditorMark>()), FTabMark(Child<TEditorMark>()),
      FFindMark(Child<TEditorMark>()), FParenMark(Child<TEditorMark>()), FHit(Child<TFountainColor>()),
      FDoubleByte(Child<TEditorMark>()), FHalfDoubleByte(Child<TEditorMark>()), FEvenLine(Child<TEditorMark>()),
      FSeigyoCode(Child<TEditorMark>()), FHalfAlpha(Child<TEditorMark>()), FHalfInteger(Child<TEditorMark>()),
      FDeleteRowMark(Child<TEditorMark>()), FPlatformDependent(Child<TEditorMark>()),
      FErrorLine(Child<TEditorMark>()), FSyntaxWordMark(Child<TFountainColor>()),
      FCurrentLine(Child<TEditorMark>())
{
    FCurrentLine->SetColor(clSkyBlue);
    FHit->SetBkColor(clAqua);
    FParenMark->SetColor(clRed);
    FParenMark->SetVisible(true);
    SetSyntaxWordDefaults();
}

void TTovikEditorExMarks::SetSyntaxWordDefaults()
{
    FSyntaxWordMark->SetColor(clBlack);
    FSyntaxWordMark->SetBkColor(clLime);
    FSyntaxWordMark->SetStyle(0);
}

const TPropList& TTovikEditorExMarks::PublishedProperties() const
{
    using C = TTovikEditorExMarks;
    // Built on the first call and shared by all instances, so it may hold member pointers but
    // nothing that belongs to one object. The setters copy into the existing child, so pointers to
    // a child stay valid when a property is set.
    static const TPropList List = InheritProperties(TNotifyPersistent::PublishedProperties(), {
        ObjectProp<C>("DBSpaceMark", &C::DBSpaceMark, &C::SetDBSpaceMark),
        ObjectProp<C>("SpaceMark", &C::SpaceMark, &C::SetSpaceMark),
        ObjectProp<C>("TabMark", &C::TabMark, &C::SetTabMark),
        ObjectProp<C>("FindMark", &C::FindMark, &C::SetFindMark),
        ObjectProp<C>("ParenMark", &C::ParenMark, &C::SetParenMark),
        ObjectProp<C>("Hit", &C::Hit, &C::SetHit),
        ObjectProp<C>("DoubleByte", &C::DoubleByte, &C::SetDoubleByte),
        ObjectProp<C>("HalfDoubleByte", &C::HalfDoubleByte, &C::SetHalfDoubleByte),
        ObjectProp<C>("EvenLine", &C::EvenLine, &C::SetEvenLine),
        ObjectProp<C>("SeigyoCode", &C::SeigyoCode, &C::SetSeigyoCode),
        ObjectProp<C>("HalfAlpha", &C::HalfAlpha, &C::SetHalfAlpha),
        ObjectProp<C>("HalfInteger", &C::HalfInteger, &C::SetHalfInteger),
        ObjectProp<C>("DeleteRowMark", &C::DeleteRowMark, &C::SetDeleteRowMark),
        ObjectProp<C>("PlatformDependent", &C::PlatformDependent, &C::SetPlatformDependent),
        ObjectProp<C>("ErrorLine", &C::ErrorLine, &C::SetErrorLine),
        ObjectProp<C>("SyntaxWordMark", &C::SyntaxWordMark, &C::SetSyntaxWordMark),
        ObjectProp<C>("CurrentLine", &C::CurrentLine, &C::SetCurrentLine),
    });
    return List;
}

void TTovikEditorExMarks::Assign(TPersistent* Source)
{
    // A null source or one of another class fails the cast and is left to the base class.
    auto* source = dynamic_cast<TTovikEditorExMarks*>(Source);
    if (!source) {
        TNotifyPersistent::Assign(Source);
        return;
    }
    // One notification for the whole copy, however it ends.
    BeginUpdate();
    TScopeExit end([this] { EndUpdate(); });
    SetDBSpaceMark(source->DBSpaceMark());
    SetSpaceMark(source->SpaceMark());
    SetTabMark(source->TabMark());
    SetFindMark(source->FindMark());
    SetParenMark(source->ParenMark());
    SetHit(source->Hit());
    SetDoubleByte(source->DoubleByte());
    SetHalfDoubleByte(source->HalfDoubleByte());
    SetEvenLine(source->EvenLine());
    SetSeigyoCode(source->SeigyoCode());
    SetHalfAlpha(source->HalfAlpha());
    SetHalfInteger(source->HalfInteger());
    SetDeleteRowMark(source->DeleteRowMark());
    SetPlatformDependent(source->PlatformDependent());
    SetErrorLine(source->ErrorLine());
    SetSyntaxWordMark(source->SyntaxWordMark());
    SetCurrentLine(source->CurrentLine());
    // One missing colour resets both colours and the style: clNone on a yellow background ends as
    // black on lime, and the yellow is lost. This runs before the scope ends, so it belongs to the
    // same notification.
    if (FSyntaxWordMark->Color() == clNone || FSyntaxWordMark->BkColor() == clNone)
        SetSyntaxWordDefaults();
    if (FCurrentLine->Color() == clNone)
        FCurrentLine->SetColor(clSkyBlue);
}

// ---------------------------------------------------------------------------------------------
// TVerticalLine, TVerticalLines

const TPropList& TVerticalLine::PublishedProperties() const
{
    using C = TVerticalLine;
    static const TPropList List = InheritProperties(TCollectionItem::PublishedProperties(), {
        IntegerProp<C>("Color", &C::Color, &C::SetColor),
        IntegerProp<C>("Position", &C::Position, &C::SetPosition),
        BoolProp<C>("Visible", &C::Visible, &C::SetVisible),
    });
    return List;
}

void TVerticalLine::Assign(TPersistent* Source)
{
    auto* source = dynamic_cast<TVerticalLine*>(Source);
    if (!source) {
        TCollectionItem::Assign(Source);
        return;
    }
    // The fields are copied directly so that the editor hears of one change instead of up to
    // three. Skipping the check in SetPosition is sound because the source's position cannot be
    // negative either.
    FColor = source->FColor;
    FPosition = source->FPosition;
    FVisible = source->FVisible;
    Changed(false);
}

void TVerticalLine::SetColor(TColor Value)
{
    if (Value == FColor)
        return;
    FColor = Value;
    Changed(false);
}

void TVerticalLine::SetPosition(int Value)
{
    // Keeps the position at 0 or above for the life of the line: setting -1 on a line at 80 leaves
    // it at 80 and repaints nothing.
    if (Value < 0 || Value == FPosition)
        return;
    FPosition = Value;
    Changed(false);
}

void TVerticalLine::SetVisible(bool Value)
{
    if (Value == FVisible)
        return;
    FVisible = Value;
    Changed(false);
}

TPersistent* TVerticalLines::GetOwner() const { return FEditor; }

void TVerticalLines::Update(TCollectionItem* Item)
{
    // Lines are already added and changed in AfterConstruction, when there may be no window to
    // repaint. The item is not looked at; the whole window is invalidated.
    if (FEditor && FEditor->HandleAllocated())
        FEditor->Invalidate();
}

// ---------------------------------------------------------------------------------------------
// TTovikEditorBase: construction and properties

TTovikEditorBase::TTovikEditorBase(TComponent* AOwner) : TTextEditor(AOwner) {}

void TTovikEditorBase::AfterConstruction()
{
    TTextEditor::AfterConstruction();
    // CreateExMarks is virtual and so is called here, not in the constructor, where a descendant's
    // override would not be reached. The marks must exist before the handler and the hit colour
    // below are set.
    FExMarks = CreateExMarks();
    FExMarks->SetOnChange([this](TObject*) { OptionChanged(FExMarks.get()); });
    FWorkList = std::make_unique<TStringList>();
    FVerticalLines = std::make_unique<TVerticalLines>(this);
    // This is item 0, the line that SetVerticalLineColor recolours. It starts hidden at column 80.
    TVerticalLine* first = FVerticalLines->Add();
    first->SetColor(clSilver);
    first->SetPosition(80);
    first->SetVisible(false);
    FExMarks->Hit()->SetColor(Font()->Color());
    SetWordWrap(false);
}

TTovikEditorBase::~TTovikEditorBase()
{
    // A message after a member is gone would reach an override that reads it.
    if (HandleAllocated())
        DestroyHandle();
    FExMarks.reset();
    // Within a destructor this resolves to this class's version. A descendant that overrides it
    // must empty its own lists in its own destructor.
    ClearFindHits();
    FWorkList.reset();
    FVerticalLines.reset();
    FSyntaxWordHits.clear();
    FRulerLines.reset();
}

// The caller takes ownership and uses the result at once, so an override must not return null.
std::unique_ptr<TTovikEditorExMarks> TTovikEditorBase::CreateExMarks()
{
    auto marks = std::make_unique<TTovikEditorExMarks>();
    marks->SetSyntaxWordDefaults();
    return marks;
}

const TPropList& TTovikEditorBase::PublishedProperties() const
{
    using C = TTovikEditorBase;
    static const TPropList List = InheritProperties(TTextEditor::PublishedProperties(), {
        BoolProp<C>("AlwaysCaretHide", &C::AlwaysCaretHide, &C::SetAlwaysCaretHide),
        BoolProp<C>("AutoWrap", &C::AutoWrap, [](C& E, bool V) { E.SetAutoWrap(V); }),
        IntegerProp<C>("CobolColor", &C::CobolColor, &C::SetCobolColor),
        BoolProp<C>("CobolMode", &C::CobolMode, &C::SetCobolMode),
        BoolProp<C>("DrawHitColor", &C::DrawHitColor, &C::SetDrawHitColor),
        BoolProp<C>("DrawHitUnderLine", &C::DrawHitUnderLine, &C::SetDrawHitUnderLine),
        ObjectProp<C>("ExMarks", &C::ExMarks, &C::SetExMarks),
        SetProp<C>("ExSearchOptions", &C::ExSearchOptions, &C::SetExSearchOptions, ExSearchOptionNames),
        StringProp<C>("FindString", &C::FindString, &C::SetFindString),
        BoolProp<C>("Kakko", &C::Kakko, &C::SetKakko),
        BoolProp<C>("KakkoBold", &C::KakkoBold, &C::SetKakkoBold),
        IntegerProp<C>("KakkoColor", &C::KakkoColor, &C::SetKakkoColor),
        BoolProp<C>("NulltoSpace", &C::NulltoSpace, &C::SetNulltoSpace),
        BoolProp<C>("ParenComment", &C::ParenComment, &C::SetParenComment),
        IntegerProp<C>("SeigyoBackColor", &C::SeigyoBackColor, &C::SetSeigyoBackColor),
        BoolProp<C>("SmartIndent", &C::SmartIndent, &C::SetSmartIndent),
        BoolProp<C>("UsePreview", &C::UsePreview, &C::SetUsePreview),
        IntegerProp<C>("VerticalLineColor", &C::VerticalLineColor, &C::SetVerticalLineColor),
        ObjectProp<C>("VerticalLines", &C::VerticalLines, &C::SetVerticalLines),
        [] {
            // The range has to match the clamp in SetWheelRollLineCount; change both together.
            TPropInfo p = IntegerProp<C>("WheelRollLineCount", &C::WheelRollLineCount, &C::SetWheelRollLineCount, 3);
            p.MinValue = -8;
            p.MaxValue = 8;
            return p;
        }(),
    });
    return List;
}

void TTovikEditorBase::SetFindString(const std::string& Value)
{
    if (Value == FFindString)
        return;
    FFindString = Value;
    // HandleAllocated is asked first so that Handle() is used only when a window exists. A hidden
    // window needs no repaint here, since it is painted when it shows.
    if (FExMarks->FindMark()->Visible() && HandleAllocated() && IsWindowVisible(Handle()))
        Invalidate();
}

void TTovikEditorBase::SetUsePreview(bool Value)
{
    // Leaving preview does not bring back earlier settings: false turns word wrap on and shows
    // caret and bracket marks, whatever they were before. There is no test for an unchanged value,
    // so even a repeated false does this.
    FUsePreview = Value;
    SetWordWrap(!Value);
    SetAlwaysCaretHide(Value);
    FExMarks->ParenMark()->SetVisible(!Value);
}

void TTovikEditorBase::SetVerticalLineColor(TColor Value)
{
    if (Value == clNone)
        return;
    FVerticalLineColor = Value;
    // A stored form or an assignment may leave no guide line at all.
    if (FVerticalLines->Count() > 0)
        FVerticalLines->Items(0)->SetColor(Value);
    // The pointer is tested directly because RulerLines() would create the collection and make
    // HasRulerLines true.
    if (FRulerLines)
        for (int i = 0; i < FRulerLines->Count(); ++i)
            FRulerLines->Items(i)->SetColor(Value);
}

TVerticalLines* TTovikEditorBase::RulerLines()
{
    if (!FRulerLines)
        FRulerLines = std::make_unique<TVerticalLines>(this);
    return FRulerLines.get();
}

void TTovikEditorBase::ClearFindHits() { FFindHits.clear(); }

void TTovikEditorBase::DoParenInfoChange()
{
    if (OnParenInfoChange)
        OnParenInfoChange(this);
}

// ---------------------------------------------------------------------------------------------
// Overrides of the control

void TTovikEditorBase::InitCaretShape()
{
    // Setting the flag alone only stores it; it takes effect the next time this method runs.
    if (FAlwaysCaretHide)
        return;
    TTextEditor::InitCaretShape();
}

void TTovikEditorBase::SetFindMarkVisible(bool Value)
{
    TEditorMark* mark = FExMarks->FindMark();
    if (mark->Visible() == Value)
        return;
    // The mark changes before the event, so a handler reads the new state. Setting the mark
    // directly, without this method, does not raise OnFindMarkChanged.
    mark->SetVisible(Value);
    if (OnFindMarkChanged)
        OnFindMarkChanged(this);
}

// With 100 rows and 30 visible, a top row of 70 gives 70 + 30 >= 100 and stops the scroll. At 69
// the request passes whole, not shortened to the one row left.
int TTovikEditorBase::AdjustScrollRows(int Rows)
{
    // Preview scrolls no further down once the last row shows.
    if (FUsePreview && Rows > 0 && TopRow() + VisibleRowCount() >= ScreenStrings().Count())
        return 0;
    return Rows;
}

int TTovikEditorBase::ClampTopRow(int Value) const
{
    // With 100 rows and 30 visible the limit is 71, which leaves one blank row below the text, or
    // 70 in preview. Ten rows give -19, which is raised to 0 because std::clamp needs an upper
    // bound not below the lower one.
    int limit = ScreenStrings().Count() - VisibleRowCount() + (FUsePreview ? 0 : 1);
    return std::clamp(Value, 0, std::max(limit, 0));
}

// Larger than the limit ClampTopRow applies: 100 for 100 rows with 30 visible, and 30 for ten
// rows.
int TTovikEditorBase::MaxTopRow() const { return std::max(VisibleRowCount(), ScreenStrings().Count()); }

bool TTovikEditorBase::SelectionInactive() const
{
    if (!HandleAllocated())
        return true;
    // A pending select-all counts as active whatever the selection state says. States 2 and 3 are
    // also the ones PosInSelection accepts.
    return !(FSelectAll.Pending || Selection().State == 2 || Selection().State == 3);
}

void TTovikEditorBase::ClearSelection()
{
    TTextEditor::ClearSelection();
    if (!FSelectAll.Pending)
        return;
    // Reset before the caret moves, so that a nested call finds nothing pending and does not
    // restore twice. The top row comes last because moving the caret may scroll the view.
    FSelectAll.Pending = false;
    SetCaret(FSelectAll.Row, FSelectAll.Col);
    SetTopRow(FSelectAll.TopRow);
}

// The end column is exclusive. For a selection from row 2, column 3 to row 4, column 5, column 2
// of row 2 is outside, all of row 3 is inside, and in row 4 column 4 is inside but column 5 is
// not.
bool TTovikEditorBase::PosInSelection(int Row, int Col) const
{
    const TEditorSelection& sel = Selection();
    if (sel.State != 2 && sel.State != 3)
        return false;
    if (Row < sel.StartRow || Row > sel.EndRow)
        return false;
    if (Row == sel.StartRow && Col < sel.StartColumn)
        return false;
    if (Row == sel.EndRow && Col >= sel.EndColumn)
        return false;
    return true;
}

void TTovikEditorBase::DoIMEChange()
{
    TTextEditor::DoIMEChange();
    if (OnIMEChange)
        OnIMEChange(this);
}

void TTovikEditorBase::DoChange()
{
    TTextEditor::DoChange();
    // The edit may have moved or removed the matched brackets. The flag is set before
    // OnChangedAfter, so its handler already finds the match marked as outdated.
    FBracket.Stale = true;
    if (OnChangedAfter)
        OnChangedAfter(this);
}

void TTovikEditorBase::DoTopColChange()
{
    // Guide lines stand at text columns, so a horizontal scroll shifts them along with the rows
    // and the whole window is invalidated.
    if (HandleAllocated())
        Invalidate();
    TTextEditor::DoTopColChange();
}
