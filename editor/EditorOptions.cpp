/*
 * Holds the settings of the text editor as groups of properties that can be listed by name, edited
 * and copied. A group lists its properties with getter, setter and default in a table built once
 * at first use. Setters bring numbers into range where a range applies, skip a value equal to the
 * stored one and otherwise report through Changed; the speed settings are the exception and report
 * nothing. Marks and the fountain report to the object that owns them through ChildChanged, so a
 * listener on the owner hears of changes further down. Assign copies from a source of the same
 * class and hands anything else to the base class. The view settings keep no syntax values
 * themselves but pass them to a fountain, which AfterConstruction must have created first.
 */
#include "editor/EditorOptions.h"

#include "editor/EdUtils.h"
#include "framework/SysUtils.h"

#include <utility>

namespace {

// One update of Obj, closed however the block ends.
class TUpdateScope
{
public:
    // AObj is used without a test, so it must not be null, and it must outlive the scope because
    // the destructor calls it again.
    explicit TUpdateScope(TNotifyPersistent* AObj) : FObj(AObj) { FObj->BeginUpdate(); }
    ~TUpdateScope() { FObj->EndUpdate(); }
    // A copy would call EndUpdate a second time for one BeginUpdate, so copying is ruled out.
    TUpdateScope(const TUpdateScope&) = delete;
    TUpdateScope& operator=(const TUpdateScope&) = delete;

private:
    TNotifyPersistent* FObj;
};

// Both bounds are inclusive and Lo must not exceed Hi: with 2 and 8, a value of 1 gives 2 and 20
// gives 8.
int Clamp(int Value, int Lo, int Hi)
{
    return Value < Lo ? Lo : Value > Hi ? Hi : Value;
}

// Stores a changed value and reports it.
template <class V>
void Store(TNotifyPersistent* Obj, V& Field, V Value)
{
    // Writing back the value already held raises no notice, so a listener that sets the same value
    // again does not start a loop. Callers that clamp do so before this test, so it compares the
    // value that would really be stored.
    if (Field == Value)
        return;
    // The field is written before the report, so a handler that reads the property sees the new
    // value.
    Field = Value;
    Obj->Changed();
}

// An integer property of the given range; the stream reader refuses values outside it.
TPropInfo Ranged(TPropInfo Prop, int Lo, int Hi)
{
    // Prop is a copy, and only its bounds change. The setter is not affected by them, so a range
    // given here has to agree with the clamp in that setter.
    Prop.MinValue = Lo;
    Prop.MaxValue = Hi;
    return Prop;
}

// Pairs a cursor number with the identifier written for it. Name points to a string literal and
// owns nothing.
struct TCursorName
{
    TCursor Cursor;
    const char* Name;
};

// The editor's own crRightArrow and crDragSelCopy are left out of this table. Their values change
// when the cursors load, and a table filled at start-up would keep the old ones; the two functions
// below read them at each call instead.
const TCursorName StandardCursors[] = {
    {crDefault, "crDefault"},     {crNone, "crNone"},         {crArrow, "crArrow"},
    {crCross, "crCross"},         {crIBeam, "crIBeam"},       {crSizeNESW, "crSizeNESW"},
    {crSizeNS, "crSizeNS"},       {crSizeNWSE, "crSizeNWSE"}, {crSizeWE, "crSizeWE"},
    {crUpArrow, "crUpArrow"},     {crHourGlass, "crHourGlass"}, {crDrag, "crDrag"},
    {crNoDrop, "crNoDrop"},       {crHSplit, "crHSplit"},     {crVSplit, "crVSplit"},
    {crSQLWait, "crSQLWait"},     {crNo, "crNo"},             {crHandPoint, "crHandPoint"},
};

} // namespace

// Gives the identifier for a cursor number. On false Ident is left as it was. If the editor's
// cursors were tested first, crDefault would come out as "crRightArrow" for as long as that slot
// still reads crDefault.
bool EditorCursorToIdent(int64_t Cursor, std::string& Ident)
{
    // The standard names first: the editor's slots read crDefault until their cursors load.
    for (const auto& c : StandardCursors)
        if (c.Cursor == Cursor) {
            Ident = c.Name;
            return true;
        }
    // Reached only when no standard cursor has this number, which for the editor's slots means
    // after their cursors have loaded.
    if (Cursor == crRightArrow) {
        Ident = "crRightArrow";
        return true;
    }
    if (Cursor == crDragSelCopy) {
        Ident = "crDragSelCopy";
        return true;
    }
    return false;
}

// The reverse lookup. SameText ignores case, so "CRARROW" finds crArrow. On false Cursor is left
// unchanged.
bool EditorIdentToCursor(const std::string& Ident, int64_t& Cursor)
{
    for (const auto& c : StandardCursors)
        if (SameText(Ident, c.Name)) {
            Cursor = c.Cursor;
            return true;
        }
    // The result is the slot's value at this moment: before the cursors load, this name yields
    // crDefault.
    if (SameText(Ident, "crRightArrow")) {
        Cursor = crRightArrow;
        return true;
    }
    if (SameText(Ident, "crDragSelCopy")) {
        Cursor = crDragSelCopy;
        return true;
    }
    return false;
}

// ---------------------------------------------------------------------------------------------
// TEditorCursors

TEditorCursors::TEditorCursors() : FDragSelCopyCursor(crDragSelCopy), FLeftMarginCursor(crRightArrow) {}

// The table is a function-local static, so it is built once and its defaults stay fixed from then
// on. For the two cursors the editor loads itself, a first call made too early would freeze
// crDefault as their default.
const TPropList& TEditorCursors::PublishedProperties() const
{
    using C = TEditorCursors;
    // Binds the two lookup functions above to every cursor property, so that they all convert
    // between number and name in the same way.
    auto cursor = [](std::string Name, TCursor (C::*Get)() const, void (C::*Set)(TCursor), TCursor Default) {
        return NamedIntegerProp<C>(std::move(Name), Get, Set, EditorCursorToIdent, EditorIdentToCursor, Default);
    };
    // Built at first use, after the start-up has loaded the editor's own cursors.
    static const TPropList List = InheritProperties(TNotifyPersistent::PublishedProperties(), {
        cursor("DefaultCursor", &C::DefaultCursor, &C::SetDefaultCursor, crIBeam),
        cursor("DragSelCursor", &C::DragSelCursor, &C::SetDragSelCursor, crDrag),
        cursor("DragSelCopyCursor", &C::DragSelCopyCursor, &C::SetDragSelCopyCursor, crDragSelCopy),
        cursor("InSelCursor", &C::InSelCursor, &C::SetInSelCursor, crDefault),
        cursor("LeftMarginCursor", &C::LeftMarginCursor, &C::SetLeftMarginCursor, crRightArrow),
        cursor("TopMarginCursor", &C::TopMarginCursor, &C::SetTopMarginCursor, crDefault),
    });
    return List;
}

void TEditorCursors::Assign(TPersistent* Source)
{
    // The cast gives null both for a null Source and for an object of another class; the base
    // class then decides what happens.
    auto* source = dynamic_cast<TEditorCursors*>(Source);
    if (!source) {
        TNotifyPersistent::Assign(Source);
        return;
    }
    // The fields are copied directly, past the setters, so that six values lead to one report
    // instead of up to six.
    FDefaultCursor = source->FDefaultCursor;
    FDragSelCursor = source->FDragSelCursor;
    FDragSelCopyCursor = source->FDragSelCopyCursor;
    FInSelCursor = source->FInSelCursor;
    FLeftMarginCursor = source->FLeftMarginCursor;
    FTopMarginCursor = source->FTopMarginCursor;
    // Reported without a comparison, so assigning equal settings also notifies.
    Changed();
}

// ---------------------------------------------------------------------------------------------
// TEditorCaret

TEditorCaret::TEditorCaret() : FCursors(std::make_unique<TEditorCursors>()) {}

const TPropList& TEditorCaret::PublishedProperties() const
{
    using C = TEditorCaret;
    // The last argument of the value properties is the default. The one for TabSpaceCount, 8, is
    // also the upper limit that SetTabSpaceCount allows.
    static const TPropList List = InheritProperties(TNotifyPersistent::PublishedProperties(), {
        BoolProp<C>("AutoCursor", &C::AutoCursor, &C::SetAutoCursor, true),
        BoolProp<C>("AutoIndent", &C::AutoIndent, &C::SetAutoIndent, true),
        BoolProp<C>("BackSpaceUnIndent", &C::BackSpaceUnIndent, &C::SetBackSpaceUnIndent, true),
        ObjectProp<C>("Cursors", &C::Cursors, &C::SetCursors),
        BoolProp<C>("FreeCaret", &C::FreeCaret, &C::SetFreeCaret, true),
        BoolProp<C>("FreeRow", &C::FreeRow, &C::SetFreeRow, false),
        BoolProp<C>("InTab", &C::InTab, &C::SetInTab, false),
        BoolProp<C>("KeepCaret", &C::KeepCaret, &C::SetKeepCaret, false),
        BoolProp<C>("LockScroll", &C::LockScroll, &C::SetLockScroll, false),
        BoolProp<C>("NextLine", &C::NextLine, &C::SetNextLine, false),
        BoolProp<C>("PrevSpaceIndent", &C::PrevSpaceIndent, &C::SetPrevSpaceIndent, false),
        BoolProp<C>("RowSelect", &C::RowSelect, &C::SetRowSelect, true),
        EnumProp<C>("SelDragMode", &C::SelDragMode, &C::SetSelDragMode, {"dmManual", "dmAutomatic"}, dmAutomatic),
        BoolProp<C>("SelMove", &C::SelMove, &C::SetSelMove, true),
        BoolProp<C>("SoftTab", &C::SoftTab, &C::SetSoftTab, false),
        EnumProp<C>("Style", &C::Style, &C::SetStyle, {"csDefault", "csBrief"}, csDefault),
        BoolProp<C>("TabIndent", &C::TabIndent, &C::SetTabIndent, false),
        IntegerProp<C>("TabSpaceCount", &C::TabSpaceCount, &C::SetTabSpaceCount, 8),
        BoolProp<C>("TokenEndStop", &C::TokenEndStop, &C::SetTokenEndStop, false),
    });
    return List;
}

void TEditorCaret::SetStyle(TEditorCaretStyle Value)
{
    Store(this, FStyle, Value);
}

void TEditorCaret::SetTabSpaceCount(int Value)
{
    // Clamping comes before the comparison: with 8 stored, a request for 20 becomes 8 and reports
    // nothing, while a request for 1 stores 2.
    Store(this, FTabSpaceCount, Clamp(Value, 2, 8));
}

void TEditorCaret::Assign(TPersistent* Source)
{
    auto* source = dynamic_cast<TEditorCaret*>(Source);
    if (!source) {
        TNotifyPersistent::Assign(Source);
        return;
    }
    // Spans all the copies below, so the update is closed only after the last field is in place,
    // and also if a copy throws.
    TUpdateScope update(this);
    FAutoCursor = source->FAutoCursor;
    FAutoIndent = source->FAutoIndent;
    FBackSpaceUnIndent = source->FBackSpaceUnIndent;
    // Copies the cursor values into this object's own TEditorCursors. The pointer itself is not
    // taken over, so both carets keep a separate set and later changes to one do not reach the
    // other.
    FCursors->Assign(source->FCursors.get());
    FFreeCaret = source->FFreeCaret;
    FFreeRow = source->FFreeRow;
    FInTab = source->FInTab;
    FKeepCaret = source->FKeepCaret;
    FLockScroll = source->FLockScroll;
    FNextLine = source->FNextLine;
    FPrevSpaceIndent = source->FPrevSpaceIndent;
    FRowSelect = source->FRowSelect;
    FSelDragMode = source->FSelDragMode;
    FSelMove = source->FSelMove;
    FSoftTab = source->FSoftTab;
    FStyle = source->FStyle;
    FTabIndent = source->FTabIndent;
    FTabSpaceCount = source->FTabSpaceCount;
    FTokenEndStop = source->FTokenEndStop;
}

// ---------------------------------------------------------------------------------------------
// TEditorMargin

const TPropList& TEditorMargin::PublishedProperties() const
{
    using C = TEditorMargin;
    // Underline has a setter and is copied by Assign, but it is not among the properties published
    // here.
    static const TPropList List = InheritProperties(TNotifyPersistent::PublishedProperties(), {
        IntegerProp<C>("Character", &C::Character, &C::SetCharacter, 0),
        IntegerProp<C>("Left", &C::Left, &C::SetLeft, 19),
        IntegerProp<C>("Line", &C::Line, &C::SetLine, 0),
        IntegerProp<C>("Top", &C::Top, &C::SetTop, 2),
    });
    return List;
}

// The common path of all margin setters: clamp to the inclusive range, then store and report if
// the result differs. Field must be a member of this object, since the report is made in its name.
void TEditorMargin::SetField(int& Field, int Value, int Lo, int Hi)
{
    Store(this, Field, Clamp(Value, Lo, Hi));
}

void TEditorMargin::SetCharacter(int Value) { SetField(FCharacter, Value, 0, 100); }
void TEditorMargin::SetLeft(int Value) { SetField(FLeft, Value, 0, 100); }
void TEditorMargin::SetLine(int Value) { SetField(FLine, Value, 0, 100); }
void TEditorMargin::SetTop(int Value) { SetField(FTop, Value, 0, 100); }
// Kept as an integer limited to 0 and 1: 5 is stored as 1 and -3 as 0.
void TEditorMargin::SetUnderline(int Value) { SetField(FUnderline, Value, 0, 1); }

void TEditorMargin::Assign(TPersistent* Source)
{
    auto* source = dynamic_cast<TEditorMargin*>(Source);
    if (!source) {
        TNotifyPersistent::Assign(Source);
        return;
    }
    // The setters below can each report a change, and the scope gathers them into one update.
    // Margins that are already equal report nothing at all.
    TUpdateScope update(this);
    SetCharacter(source->FCharacter);
    SetLeft(source->FLeft);
    SetLine(source->FLine);
    SetTop(source->FTop);
    SetUnderline(source->FUnderline);
}

// ---------------------------------------------------------------------------------------------
// Marks

const TPropList& TEditorMark::PublishedProperties() const
{
    using C = TEditorMark;
    static const TPropList List = InheritProperties(TNotifyPersistent::PublishedProperties(), {
        IntegerProp<C>("Color", &C::Color, &C::SetColor, clGray),
        BoolProp<C>("Visible", &C::Visible, &C::SetVisible, false),
    });
    return List;
}

// Store deduces one type from both the field and the value, so the parameter type of such a setter
// must match its field exactly or the call does not compile.
void TEditorMark::SetColor(TColor Value) { Store(this, FColor, Value); }
void TEditorMark::SetVisible(bool Value) { Store(this, FVisible, Value); }

void TEditorMark::Assign(TPersistent* Source)
{
    auto* source = dynamic_cast<TEditorMark*>(Source);
    if (!source) {
        TNotifyPersistent::Assign(Source);
        return;
    }
    // Bypasses the setters so that colour and visibility arrive together, with a single report
    // when both are set.
    FColor = source->FColor;
    FVisible = source->FVisible;
    Changed();
}

// NewMark runs here while the object is still being built. That works because it touches no member
// and merely stores this in the handler, which is called later, when a mark changes.
TEditorMarks::TEditorMarks()
    : FEofMark(NewMark()), FRetMark(NewMark()), FWrapMark(NewMark()), FHideMark(NewMark()), FUnderline(NewMark())
{
}

// Makes a mark whose changes are passed on to this object. The handler holds a plain this, so a
// mark must not outlive its TEditorMarks or be handed to another owner; holding the marks in
// unique_ptr members ensures the first.
std::unique_ptr<TEditorMark> TEditorMarks::NewMark()
{
    auto mark = std::make_unique<TEditorMark>();
    mark->SetOnChange([this](TObject* Sender) { ChildChanged(Sender); });
    return mark;
}

const TPropList& TEditorMarks::PublishedProperties() const
{
    using C = TEditorMarks;
    static const TPropList List = InheritProperties(TNotifyPersistent::PublishedProperties(), {
        ObjectProp<C>("EofMark", &C::EofMark, &C::SetEofMark),
        ObjectProp<C>("RetMark", &C::RetMark, &C::SetRetMark),
        ObjectProp<C>("WrapMark", &C::WrapMark, &C::SetWrapMark),
        ObjectProp<C>("HideMark", &C::HideMark, &C::SetHideMark),
        ObjectProp<C>("Underline", &C::Underline, &C::SetUnderline),
    });
    return List;
}

void TEditorMarks::Assign(TPersistent* Source)
{
    auto* source = dynamic_cast<TEditorMarks*>(Source);
    if (!source) {
        TNotifyPersistent::Assign(Source);
        return;
    }
    // Changes to the five marks come back through ChildChanged while they are being copied; the
    // scope keeps them inside one update of this object.
    TUpdateScope update(this);
    SetEofMark(source->EofMark());
    SetRetMark(source->RetMark());
    SetWrapMark(source->WrapMark());
    SetHideMark(source->HideMark());
    SetUnderline(source->Underline());
}

// ---------------------------------------------------------------------------------------------
// TEditorViewInfo

TEditorViewInfo::~TEditorViewInfo()
{
    // FFountain is null if AfterConstruction never ran. The handler is removed first because it
    // captures this, and a notice sent while the fountain is being deleted would otherwise reach
    // an object already in destruction.
    if (FFountain)
        FFountain->Notifier()->RemoveHandler(this);
    // The fountain was created without an owner, so it is freed here and nowhere else in this
    // class.
    delete FFountain;
}

// Must run before any of the setters or Assign, because they use FFountain without testing it.
// Running it twice would lose the first fountain, as the pointer is simply overwritten.
void TEditorViewInfo::AfterConstruction()
{
    FFountain = CreateFountain();
    // Registered under this as the key, the same key the destructor passes to RemoveHandler.
    FFountain->Notifier()->AddHandler(this, [this](TObject* Sender) { ChildChanged(Sender); });
}

// The null argument means no owner takes charge of the component; the destructor of
// TEditorViewInfo deletes it.
TEditorFountain* TEditorViewInfo::CreateFountain()
{
    return CreateStoreComponent<TEditorFountain>(nullptr);
}

const TPropList& TEditorViewInfo::PublishedProperties() const
{
    using C = TEditorViewInfo;
    // These properties have no fields of their own behind the setters: the values are passed to
    // the fountain, and the table lists them as if they belonged to this object.
    static const TPropList List = InheritProperties(TNotifyPersistent::PublishedProperties(), {
        ObjectProp<C>("Brackets", &C::Brackets, &C::SetBrackets),
        ObjectProp<C>("Colors", &C::Colors, &C::SetColors),
        StringProp<C>("Commenter", &C::Commenter, &C::SetCommenter, ""),
        BoolProp<C>("ControlCode", &C::ControlCode, &C::SetControlCode, false),
        StringProp<C>("HexPrefix", &C::HexPrefix, &C::SetHexPrefix, ""),
        BoolProp<C>("Mail", &C::Mail, &C::SetMail, false),
        StringProp<C>("Quotation", &C::Quotation, &C::SetQuotation, ""),
        BoolProp<C>("Url", &C::Url, &C::SetUrl, false),
    });
    return List;
}

// The pattern of the setters that forward to the fountain: compare with the value the fountain
// holds, pass on a real change, then report it for this object. The comparison keeps an unchanged
// value from reaching the fountain.
void TEditorViewInfo::SetCommenter(const std::string& Value)
{
    if (Value == FFountain->Commenter())
        return;
    FFountain->SetCommenter(Value);
    Changed();
}

void TEditorViewInfo::SetControlCode(bool Value)
{
    if (Value == FFountain->ControlCode())
        return;
    FFountain->SetControlCode(Value);
    Changed();
}

void TEditorViewInfo::SetHexPrefix(const std::string& Value)
{
    if (Value == FFountain->HexPrefix())
        return;
    FFountain->SetHexPrefix(Value);
    Changed();
}

void TEditorViewInfo::SetMail(bool Value)
{
    if (Value == FFountain->Mail())
        return;
    FFountain->SetMail(Value);
    Changed();
}

// Keeps just the first character of Value. CharLengthAt gives its length in bytes, so a
// double-byte character is kept whole, and the empty case is handled apart so that no character is
// looked up in an empty string.
void TEditorViewInfo::SetQuotation(const std::string& Value)
{
    std::string first = Value.substr(0, Value.empty() ? 0 : CharLengthAt(Value, 0));
    // Compares the shortened text, not Value: if the fountain already holds a single quote,
    // passing a quote followed by other letters changes nothing and reports nothing.
    if (first == FFountain->Quotation())
        return;
    FFountain->SetQuotation(first);
    Changed();
}

void TEditorViewInfo::SetUrl(bool Value)
{
    if (Value == FFountain->Url())
        return;
    FFountain->SetUrl(Value);
    Changed();
}

void TEditorViewInfo::Assign(TPersistent* Source)
{
    auto* source = dynamic_cast<TEditorViewInfo*>(Source);
    if (!source) {
        TNotifyPersistent::Assign(Source);
        return;
    }
    // The values go into this object's own fountain through the setters, and the source keeps its
    // own. Each setter that finds a difference reports it, and the scope gathers those reports.
    TUpdateScope update(this);
    SetBrackets(source->Brackets());
    SetColors(source->Colors());
    SetCommenter(source->Commenter());
    SetControlCode(source->ControlCode());
    SetHexPrefix(source->HexPrefix());
    SetMail(source->Mail());
    SetQuotation(source->Quotation());
    SetUrl(source->Url());
}

// ---------------------------------------------------------------------------------------------
// TEditorRuler

const TPropList& TEditorRuler::PublishedProperties() const
{
    using C = TEditorRuler;
    static const TPropList List = InheritProperties(TNotifyPersistent::PublishedProperties(), {
        IntegerProp<C>("BkColor", &C::BkColor, &C::SetBkColor, clSilver),
        IntegerProp<C>("Color", &C::Color, &C::SetColor, clBlack),
        BoolProp<C>("Edge", &C::Edge, &C::SetEdge, true),
        IntegerProp<C>("GaugeRange", &C::GaugeRange, &C::SetGaugeRange, 10),
        IntegerProp<C>("MarkColor", &C::MarkColor, &C::SetMarkColor, clBlack),
        BoolProp<C>("Visible", &C::Visible, &C::SetVisible, false),
    });
    return List;
}

// The colours are stored as given, without a range check; only GaugeRange is limited among the
// ruler's values.
void TEditorRuler::SetBkColor(TColor Value) { Store(this, FBkColor, Value); }
void TEditorRuler::SetColor(TColor Value) { Store(this, FColor, Value); }
void TEditorRuler::SetEdge(bool Value) { Store(this, FEdge, Value); }
void TEditorRuler::SetMarkColor(TColor Value) { Store(this, FMarkColor, Value); }
void TEditorRuler::SetVisible(bool Value) { Store(this, FVisible, Value); }

// The result can only be 8 or 10. The value is clamped to 8..10 and an odd one is then lowered by
// its remainder: 9 becomes 9 - 1 = 8, 3 becomes 8 and 50 becomes 10.
void TEditorRuler::SetGaugeRange(int Value)
{
    int range = Clamp(Value, 8, 10);
    Store(this, FGaugeRange, range - range % 2);
}

void TEditorRuler::Assign(TPersistent* Source)
{
    auto* source = dynamic_cast<TEditorRuler*>(Source);
    if (!source) {
        TNotifyPersistent::Assign(Source);
        return;
    }
    // GaugeRange can be copied without rounding again, since the source's setter has already
    // brought what it stored to 8 or 10.
    FBkColor = source->FBkColor;
    FColor = source->FColor;
    FEdge = source->FEdge;
    FGaugeRange = source->FGaugeRange;
    FMarkColor = source->FMarkColor;
    FVisible = source->FVisible;
    Changed();
}

// ---------------------------------------------------------------------------------------------
// TEditorLeftbar

const TPropList& TEditorLeftbar::PublishedProperties() const
{
    using C = TEditorLeftbar;
    static const TPropList List = InheritProperties(TNotifyPersistent::PublishedProperties(), {
        IntegerProp<C>("BkColor", &C::BkColor, &C::SetBkColor, clSilver),
        IntegerProp<C>("Color", &C::Color, &C::SetColor, clBlack),
        IntegerProp<C>("Column", &C::Column, &C::SetColumn, 4),
        BoolProp<C>("Edge", &C::Edge, &C::SetEdge, true),
        IntegerProp<C>("LeftMargin", &C::LeftMargin, &C::SetLeftMargin, 8),
        IntegerProp<C>("RightMargin", &C::RightMargin, &C::SetRightMargin, 4),
        BoolProp<C>("ShowNumber", &C::ShowNumber, &C::SetShowNumber, true),
        EnumProp<C>("ShowNumberMode", &C::ShowNumberMode, &C::SetShowNumberMode, {"nmRow", "nmLine"}, nmRow),
        BoolProp<C>("Visible", &C::Visible, &C::SetVisible, false),
        BoolProp<C>("ZeroBase", &C::ZeroBase, &C::SetZeroBase, false),
        BoolProp<C>("ZeroLead", &C::ZeroLead, &C::SetZeroLead, false),
    });
    return List;
}

void TEditorLeftbar::SetBkColor(TColor Value) { Store(this, FBkColor, Value); }
void TEditorLeftbar::SetColor(TColor Value) { Store(this, FColor, Value); }
// At least one column remains, so 0 is stored as 1 and 12 as 8. The two margins below may go down
// to 0.
void TEditorLeftbar::SetColumn(int Value) { Store(this, FColumn, Clamp(Value, 1, 8)); }
void TEditorLeftbar::SetEdge(bool Value) { Store(this, FEdge, Value); }
void TEditorLeftbar::SetLeftMargin(int Value) { Store(this, FLeftMargin, Clamp(Value, 0, 100)); }
void TEditorLeftbar::SetRightMargin(int Value) { Store(this, FRightMargin, Clamp(Value, 0, 100)); }
void TEditorLeftbar::SetShowNumber(bool Value) { Store(this, FShowNumber, Value); }
void TEditorLeftbar::SetShowNumberMode(TEditorShowNumberMode Value) { Store(this, FShowNumberMode, Value); }
void TEditorLeftbar::SetVisible(bool Value) { Store(this, FVisible, Value); }
void TEditorLeftbar::SetZeroBase(bool Value) { Store(this, FZeroBase, Value); }
void TEditorLeftbar::SetZeroLead(bool Value) { Store(this, FZeroLead, Value); }

void TEditorLeftbar::Assign(TPersistent* Source)
{
    auto* source = dynamic_cast<TEditorLeftbar*>(Source);
    if (!source) {
        TNotifyPersistent::Assign(Source);
        return;
    }
    // Eleven fields are copied past their setters for the sake of one report at the end. A field
    // added to this class needs its line here too, or assigned bars would silently differ in it.
    FBkColor = source->FBkColor;
    FColor = source->FColor;
    FColumn = source->FColumn;
    FEdge = source->FEdge;
    FLeftMargin = source->FLeftMargin;
    FRightMargin = source->FRightMargin;
    FShowNumber = source->FShowNumber;
    FShowNumberMode = source->FShowNumberMode;
    FVisible = source->FVisible;
    FZeroBase = source->FZeroBase;
    FZeroLead = source->FZeroLead;
    Changed();
}

// ---------------------------------------------------------------------------------------------
// TEditorImagebar

const TPropList& TEditorImagebar::PublishedProperties() const
{
    using C = TEditorImagebar;
    static const TPropList List = InheritProperties(TNotifyPersistent::PublishedProperties(), {
        IntegerProp<C>("DigitWidth", &C::DigitWidth, &C::SetDigitWidth, 8),
        IntegerProp<C>("LeftMargin", &C::LeftMargin, &C::SetLeftMargin, 2),
        IntegerProp<C>("MarkWidth", &C::MarkWidth, &C::SetMarkWidth, 0),
        IntegerProp<C>("RightMargin", &C::RightMargin, &C::SetRightMargin, 2),
        BoolProp<C>("Visible", &C::Visible, &C::SetVisible, true),
    });
    return List;
}

// A width of 0 is allowed, as it is for the margins and MarkWidth; negative values become 0 and
// anything above 100 becomes 100.
void TEditorImagebar::SetDigitWidth(int Value) { Store(this, FDigitWidth, Clamp(Value, 0, 100)); }
void TEditorImagebar::SetLeftMargin(int Value) { Store(this, FLeftMargin, Clamp(Value, 0, 100)); }
void TEditorImagebar::SetMarkWidth(int Value) { Store(this, FMarkWidth, Clamp(Value, 0, 100)); }
void TEditorImagebar::SetRightMargin(int Value) { Store(this, FRightMargin, Clamp(Value, 0, 100)); }
void TEditorImagebar::SetVisible(bool Value) { Store(this, FVisible, Value); }

void TEditorImagebar::Assign(TPersistent* Source)
{
    auto* source = dynamic_cast<TEditorImagebar*>(Source);
    if (!source) {
        TNotifyPersistent::Assign(Source);
        return;
    }
    // As in the other bars, a direct copy followed by one report, made even if nothing differs.
    FDigitWidth = source->FDigitWidth;
    FLeftMargin = source->FLeftMargin;
    FMarkWidth = source->FMarkWidth;
    FRightMargin = source->FRightMargin;
    FVisible = source->FVisible;
    Changed();
}

// ---------------------------------------------------------------------------------------------
// TEditorSpeed

const TPropList& TEditorSpeed::PublishedProperties() const
{
    using C = TEditorSpeed;
    // Builds on the TPersistent table, not the notifying base used by the other groups. The bounds
    // 1 and 4 repeat the clamp in SetCaretVerticalAc, so the two must be changed together: the
    // reader refuses a 5, whereas a call from code turns it into 4.
    static const TPropList List = InheritProperties(TPersistent::PublishedProperties(), {
        Ranged(IntegerProp<C>("CaretVerticalAc", &C::CaretVerticalAc, &C::SetCaretVerticalAc, 2), 1, 4),
        BoolProp<C>("InitBracketsFull", &C::InitBracketsFull, &C::SetInitBracketsFull, false),
        IntegerProp<C>("PageVerticalRange", &C::PageVerticalRange, &C::SetPageVerticalRange, 2),
        IntegerProp<C>("PageVerticalRangeAc", &C::PageVerticalRangeAc, &C::SetPageVerticalRangeAc, 2),
    });
    return List;
}

// Stores the clamped value directly, without Store, so no listener learns of the change.
void TEditorSpeed::SetCaretVerticalAc(TEditorSpeedRange Value)
{
    FCaretVerticalAc = Clamp(Value, 1, 4);
}

void TEditorSpeed::Assign(TPersistent* Source)
{
    auto* source = dynamic_cast<TEditorSpeed*>(Source);
    if (!source) {
        TPersistent::Assign(Source);
        return;
    }
    // Neither an update scope nor a report surrounds this copy; code that depends on these values
    // has to read them again.
    FCaretVerticalAc = source->FCaretVerticalAc;
    FInitBracketsFull = source->FInitBracketsFull;
    FPageVerticalRange = source->FPageVerticalRange;
    FPageVerticalRangeAc = source->FPageVerticalRangeAc;
}
