// The editor's option objects: clamps, which setters report, Assign, the view's fountain and
// storage of the settings, cursors by name.
#include "editor/EditorOptions.h"

#include "editor/EdUtils.h"
#include "framework/Streaming.h"
#include "framework/SysUtils.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace {

// Counts OnChange of one option object.
struct ChangeCount
{
    // The handler captures this, so a counter must stay at its address for as long as Obj can
    // still report. A copied or moved counter would leave the handler counting in the old object.
    // What Obj reported before the counter was made is not counted.
    explicit ChangeCount(TNotifyPersistent* Obj)
    {
        Obj->SetOnChange([this](TObject*) { ++Count; });
    }
    int Count = 0;
};

// Every option object, as the editor holds them.
struct TOptions
{
    TEditorCaret Caret;
    TEditorMargin Margin;
    TEditorMarks Marks;
    // The view comes from its factory while the other options are plain members. Called without an
    // argument, the factory gives the view no owner, so this pointer alone keeps it alive.
    std::unique_ptr<TEditorViewInfo> View = CreateEditorViewInfo<TEditorViewInfo>();
    TEditorRuler Ruler;
    TEditorLeftbar Leftbar;
    TEditorImagebar Imagebar;
    TEditorSpeed Speed;
};

// One row of the clamp table. Set and Get both take the whole TOptions, so a single test body can
// drive setters of unrelated classes. Value goes in through Set, and Stored is what Get must
// return afterwards.
struct ClampCase
{
    // Becomes the last part of the test's name, so it has to be unique within its table and may
    // hold only letters, digits and underscores, as googletest demands.
    const char* Name;
    std::function<void(TOptions&, int)> Set;
    std::function<int(TOptions&)> Get;
    int Value;
    int Stored;
};

class OptionClamps : public testing::TestWithParam<ClampCase>
{
};

// Each row gets fresh options, so no row depends on what another one stored. Only the value read
// back is checked here; whether a clamped setter also reports is left to the notification table.
TEST_P(OptionClamps, StoreTheClampedValue)
{
    TOptions options;
    GetParam().Set(options, GetParam().Value);
    EXPECT_EQ(GetParam().Get(options), GetParam().Stored);
}

// Rows step outside a range and expect its nearest end: a tab count of 12 becomes 8 and 1 becomes
// 2, a left margin of 150 becomes 100, a top margin of -1 becomes 0. The gauge range is more than
// a plain clamp: 20 comes down to 10 and 3 goes up to 8, but 9, which lies between the two, is
// stored as 8. The closing lambda names each test after its row.
INSTANTIATE_TEST_SUITE_P(
    Ranges, OptionClamps,
    testing::Values(
        ClampCase{"TabSpaceCountAbove", [](TOptions& O, int V) { O.Caret.SetTabSpaceCount(V); },
                  [](TOptions& O) { return O.Caret.TabSpaceCount(); }, 12, 8},
        ClampCase{"TabSpaceCountBelow", [](TOptions& O, int V) { O.Caret.SetTabSpaceCount(V); },
                  [](TOptions& O) { return O.Caret.TabSpaceCount(); }, 1, 2},
        ClampCase{"GaugeRangeOdd", [](TOptions& O, int V) { O.Ruler.SetGaugeRange(V); },
                  [](TOptions& O) { return O.Ruler.GaugeRange(); }, 9, 8},
        ClampCase{"GaugeRangeAbove", [](TOptions& O, int V) { O.Ruler.SetGaugeRange(V); },
                  [](TOptions& O) { return O.Ruler.GaugeRange(); }, 20, 10},
        ClampCase{"GaugeRangeBelow", [](TOptions& O, int V) { O.Ruler.SetGaugeRange(V); },
                  [](TOptions& O) { return O.Ruler.GaugeRange(); }, 3, 8},
        ClampCase{"LeftbarColumnBelow", [](TOptions& O, int V) { O.Leftbar.SetColumn(V); },
                  [](TOptions& O) { return O.Leftbar.Column(); }, 0, 1},
        ClampCase{"LeftbarColumnAbove", [](TOptions& O, int V) { O.Leftbar.SetColumn(V); },
                  [](TOptions& O) { return O.Leftbar.Column(); }, 9, 8},
        ClampCase{"LeftbarRightMargin", [](TOptions& O, int V) { O.Leftbar.SetRightMargin(V); },
                  [](TOptions& O) { return O.Leftbar.RightMargin(); }, -5, 0},
        ClampCase{"MarginLeftAbove", [](TOptions& O, int V) { O.Margin.SetLeft(V); },
                  [](TOptions& O) { return O.Margin.Left(); }, 150, 100},
        ClampCase{"MarginTopBelow", [](TOptions& O, int V) { O.Margin.SetTop(V); },
                  [](TOptions& O) { return O.Margin.Top(); }, -1, 0},
        ClampCase{"ImagebarMarkWidth", [](TOptions& O, int V) { O.Imagebar.SetMarkWidth(V); },
                  [](TOptions& O) { return O.Imagebar.MarkWidth(); }, 101, 100},
        ClampCase{"CaretVerticalAcAbove", [](TOptions& O, int V) { O.Speed.SetCaretVerticalAc(V); },
                  [](TOptions& O) { return O.Speed.CaretVerticalAc(); }, 5, 4},
        ClampCase{"CaretVerticalAcBelow", [](TOptions& O, int V) { O.Speed.SetCaretVerticalAc(V); },
                  [](TOptions& O) { return O.Speed.CaretVerticalAc(); }, 0, 1}),
    [](const testing::TestParamInfo<ClampCase>& Info) { return std::string(Info.param.Name); });

// One row of the notification table. Object picks whose OnChange is counted, and Change may act on
// that object or on one nested inside it, so a row can also show whether a child's change reaches
// its parent. Changes is the exact number of reports expected, and 0 is a real expectation, not a
// gap.
struct NotifyCase
{
    const char* Name;
    std::function<TNotifyPersistent*(TOptions&)> Object;
    std::function<void(TOptions&)> Change;
    int Changes;
};

class OptionNotification : public testing::TestWithParam<NotifyCase>
{
};

// The counter is attached after the options are built and before Change runs, so reports made
// during construction do not count. It listens to one object only; reports that stop at a nested
// object go unseen.
TEST_P(OptionNotification, ReportsAsTheClassSays)
{
    TOptions options;
    ChangeCount changes(GetParam().Object(options));
    GetParam().Change(options);
    EXPECT_EQ(changes.Count, GetParam().Changes);
}

// These pickers return the common base type, which lets the notification and assign tables share
// them. They hand out pointers into the TOptions they are given, so the result is good only while
// that object lives.
TNotifyPersistent* CaretOf(TOptions& O) { return &O.Caret; }
TNotifyPersistent* MarginOf(TOptions& O) { return &O.Margin; }
TNotifyPersistent* MarksOf(TOptions& O) { return &O.Marks; }
TNotifyPersistent* ViewOf(TOptions& O) { return O.View.get(); }
TNotifyPersistent* RulerOf(TOptions& O) { return &O.Ruler; }
TNotifyPersistent* LeftbarOf(TOptions& O) { return &O.Leftbar; }

// An expected 0 has two different reasons. Moving the default cursor from crIBeam to crArrow is a
// real change that the caret does not report. Setting 12 tab spaces is clamped to 8, which the
// caret already holds, so nothing changed; setting 4 does report. SetAllColor must give one report
// for the whole call, however many colours it touches.
INSTANTIATE_TEST_SUITE_P(
    Setters, OptionNotification,
    testing::Values(
        NotifyCase{"CaretAutoIndent", CaretOf, [](TOptions& O) { O.Caret.SetAutoIndent(false); }, 0},
        NotifyCase{"CaretCursor", CaretOf, [](TOptions& O) { O.Caret.Cursors()->SetDefaultCursor(crArrow); }, 0},
        NotifyCase{"CaretStyle", CaretOf, [](TOptions& O) { O.Caret.SetStyle(csBrief); }, 1},
        NotifyCase{"CaretStyleUnchanged", CaretOf, [](TOptions& O) { O.Caret.SetStyle(csDefault); }, 0},
        NotifyCase{"CaretTabSpaceCount", CaretOf, [](TOptions& O) { O.Caret.SetTabSpaceCount(4); }, 1},
        NotifyCase{"CaretTabSpaceCountClampedToSame", CaretOf, [](TOptions& O) { O.Caret.SetTabSpaceCount(12); }, 0},
        NotifyCase{"MarginLeft", MarginOf, [](TOptions& O) { O.Margin.SetLeft(20); }, 1},
        NotifyCase{"MarkThroughMarks", MarksOf, [](TOptions& O) { O.Marks.RetMark()->SetVisible(true); }, 1},
        NotifyCase{"RulerGaugeRange", RulerOf, [](TOptions& O) { O.Ruler.SetGaugeRange(8); }, 1},
        NotifyCase{"LeftbarZeroLead", LeftbarOf, [](TOptions& O) { O.Leftbar.SetZeroLead(true); }, 1},
        NotifyCase{"ViewCommenter", ViewOf, [](TOptions& O) { O.View->SetCommenter("--"); }, 1},
        NotifyCase{"ViewMailUnchanged", ViewOf, [](TOptions& O) { O.View->SetMail(false); }, 0},
        // Through the fountain's notifier and the view's ChildChanged.
        NotifyCase{"ViewColorsStrColor", ViewOf, [](TOptions& O) { O.View->Colors()->Str()->SetColor(clRed); }, 1},
        NotifyCase{"ViewBracketAdded", ViewOf, [](TOptions& O) { O.View->Brackets()->Add(); }, 1},
        NotifyCase{"ViewSetAllColor", ViewOf, [](TOptions& O) { O.View->Fountain()->SetAllColor(clRed); }, 1}),
    [](const testing::TestParamInfo<NotifyCase>& Info) { return std::string(Info.param.Name); });

// One row of the assign table. Object is applied to source and target alike, so Assign gets two
// objects of the same class. Same needs to compare just the values that Vary touches; a property
// added to a class is not covered until both lambdas mention it.
struct AssignCase
{
    const char* Name;
    std::function<TNotifyPersistent*(TOptions&)> Object;
    // Changes Source away from the defaults and tells whether Target now equals it.
    std::function<void(TOptions&)> Vary;
    std::function<bool(TOptions& Source, TOptions& Target)> Same;
};

class OptionAssign : public testing::TestWithParam<AssignCase>
{
};

// The first check proves that Vary really made the two differ; without it, an Assign that copies
// nothing could pass. The counter is attached to the target only, just before Assign. The count
// must be exactly 1 however many values are copied, so the setters' own reports may not add up.
TEST_P(OptionAssign, CopiesTheValuesWithOneChange)
{
    TOptions source, target;
    GetParam().Vary(source);
    ASSERT_FALSE(GetParam().Same(source, target));
    ChangeCount changes(GetParam().Object(target));
    GetParam().Object(target)->Assign(GetParam().Object(source));
    EXPECT_EQ(changes.Count, 1);
    EXPECT_TRUE(GetParam().Same(source, target));
}

INSTANTIATE_TEST_SUITE_P(
    Classes, OptionAssign,
    testing::Values(
        AssignCase{"Cursors", [](TOptions& O) -> TNotifyPersistent* { return O.Caret.Cursors(); },
                   [](TOptions& O) {
                       // Here the cursors object itself is listened to, not the caret that holds
                       // it. It reports its own Assign once, although the caret stays silent when
                       // a cursor is set.
                       O.Caret.Cursors()->SetLeftMarginCursor(crHandPoint);
                       O.Caret.Cursors()->SetTopMarginCursor(crCross);
                   },
                   [](TOptions& S, TOptions& T) {
                       return S.Caret.Cursors()->LeftMarginCursor() == T.Caret.Cursors()->LeftMarginCursor() &&
                              S.Caret.Cursors()->TopMarginCursor() == T.Caret.Cursors()->TopMarginCursor();
                   }},
        AssignCase{"Caret", CaretOf,
                   [](TOptions& O) {
                       // Mixes setters that report on their own, such as style and tab count, with
                       // the silent auto indent. The caret still has to report once for all of
                       // them together.
                       O.Caret.SetAutoIndent(false);
                       O.Caret.SetStyle(csBrief);
                       O.Caret.SetTabSpaceCount(4);
                       O.Caret.SetSelDragMode(dmManual);
                       // Lies in the nested cursors object, so the row passes only if the caret's
                       // Assign copies what that object holds as well as the caret's own fields.
                       O.Caret.Cursors()->SetInSelCursor(crArrow);
                   },
                   [](TOptions& S, TOptions& T) {
                       return S.Caret.AutoIndent() == T.Caret.AutoIndent() && S.Caret.Style() == T.Caret.Style() &&
                              S.Caret.TabSpaceCount() == T.Caret.TabSpaceCount() &&
                              S.Caret.SelDragMode() == T.Caret.SelDragMode() &&
                              S.Caret.Cursors()->InSelCursor() == T.Caret.Cursors()->InSelCursor();
                   }},
        AssignCase{"Margin", MarginOf,
                   [](TOptions& O) {
                       O.Margin.SetLeft(30);
                       O.Margin.SetLine(3);
                       O.Margin.SetUnderline(1);
                   },
                   [](TOptions& S, TOptions& T) {
                       return S.Margin.Left() == T.Margin.Left() && S.Margin.Line() == T.Margin.Line() &&
                              S.Margin.Underline() == T.Margin.Underline();
                   }},
        AssignCase{"Mark", [](TOptions& O) -> TNotifyPersistent* { return O.Marks.EofMark(); },
                   [](TOptions& O) { O.Marks.EofMark()->SetColor(clRed); },
                   [](TOptions& S, TOptions& T) { return S.Marks.EofMark()->Color() == T.Marks.EofMark()->Color(); }},
        AssignCase{"Marks", MarksOf,
                   [](TOptions& O) {
                       // Touches two different marks, each able to report through the marks
                       // object, so the single expected report also shows that copying several
                       // children is folded into one.
                       O.Marks.EofMark()->SetVisible(true);
                       O.Marks.Underline()->SetColor(clRed);
                   },
                   [](TOptions& S, TOptions& T) {
                       return S.Marks.EofMark()->Visible() == T.Marks.EofMark()->Visible() &&
                              S.Marks.Underline()->Color() == T.Marks.Underline()->Color();
                   }},
        AssignCase{"View", ViewOf,
                   [](TOptions& O) {
                       O.View->SetCommenter("--");
                       O.View->SetQuotation("'");
                       O.View->SetUrl(true);
                       O.View->Colors()->Comment()->SetColor(clRed);
                       // Add returns a more general item type, and the static_cast is unchecked:
                       // it relies on this collection creating TFountainBracketItem objects. If
                       // the collection's item class changes, this cast has to change with it.
                       static_cast<TFountainBracketItem*>(O.View->Brackets()->Add())->SetLeftBracket("/*");
                   },
                   [](TOptions& S, TOptions& T) {
                       // The last two conditions look at the target alone and compare it with
                       // fixed values, so the order of the parameters matters here. A count of
                       // exactly 1 also catches a bracket item that was copied twice.
                       return S.View->Commenter() == T.View->Commenter() && S.View->Quotation() == T.View->Quotation() &&
                              S.View->Url() == T.View->Url() &&
                              S.View->Colors()->Comment()->Color() == T.View->Colors()->Comment()->Color() &&
                              T.View->Brackets()->Count() == 1 && T.View->Brackets()->Items(0)->LeftBracket() == "/*";
                   }},
        AssignCase{"Ruler", RulerOf, [](TOptions& O) { O.Ruler.SetVisible(true); O.Ruler.SetGaugeRange(8); },
                   [](TOptions& S, TOptions& T) {
                       return S.Ruler.Visible() == T.Ruler.Visible() && S.Ruler.GaugeRange() == T.Ruler.GaugeRange();
                   }},
        AssignCase{"Leftbar", LeftbarOf,
                   [](TOptions& O) { O.Leftbar.SetColumn(6); O.Leftbar.SetShowNumberMode(nmLine); },
                   [](TOptions& S, TOptions& T) {
                       return S.Leftbar.Column() == T.Leftbar.Column() &&
                              S.Leftbar.ShowNumberMode() == T.Leftbar.ShowNumberMode();
                   }},
        AssignCase{"Imagebar", [](TOptions& O) -> TNotifyPersistent* { return &O.Imagebar; },
                   [](TOptions& O) { O.Imagebar.SetDigitWidth(7); O.Imagebar.SetVisible(false); },
                   [](TOptions& S, TOptions& T) {
                       return S.Imagebar.DigitWidth() == T.Imagebar.DigitWidth() &&
                              S.Imagebar.Visible() == T.Imagebar.Visible();
                   }}),
    [](const testing::TestParamInfo<AssignCase>& Info) { return std::string(Info.param.Name); });

// Checks the values only and counts no reports. The numbers 3, 5 and 6 all differ, so an Assign
// that mixed up two of the fields would show, and 3 lies inside the 1 to 4 that the vertical
// setter keeps.
TEST(EditorSpeed, AssignCopiesEveryValue)
{
    TEditorSpeed source, target;
    source.SetCaretVerticalAc(3);
    source.SetInitBracketsFull(true);
    source.SetPageVerticalRange(5);
    source.SetPageVerticalRangeAc(6);
    target.Assign(&source);
    EXPECT_EQ(target.CaretVerticalAc(), 3);
    EXPECT_TRUE(target.InitBracketsFull());
    EXPECT_EQ(target.PageVerticalRange(), 5);
    EXPECT_EQ(target.PageVerticalRangeAc(), 6);
}

// Assign accepts any object of the common base, so a wrong class is found at run time and not by
// the compiler. The refusal has to be an exception; a silent return would look like a successful
// copy.
TEST(EditorOptions, AssignFromAnotherClassIsRefused)
{
    TEditorRuler ruler;
    TEditorLeftbar leftbar;
    EXPECT_THROW(ruler.Assign(&leftbar), Exception);
}

// These defaults matter beyond a new object: a cursor that equals its default is left out of the
// stored form. Changing one here would therefore also change what already stored settings mean
// when they are read back.
TEST(EditorCursors, DefaultsNameTheEditorsOwnCursors)
{
    TEditorCursors cursors;
    EXPECT_EQ(cursors.DefaultCursor(), crIBeam);
    EXPECT_EQ(cursors.DragSelCursor(), crDrag);
    EXPECT_EQ(cursors.DragSelCopyCursor(), crDragSelCopy);
    EXPECT_EQ(cursors.InSelCursor(), crDefault);
    EXPECT_EQ(cursors.LeftMarginCursor(), crRightArrow);
    EXPECT_EQ(cursors.TopMarginCursor(), crDefault);
}

TEST(EditorViewInfo, TheFountainForgetsTheViewWhenItGoes)
{
    auto view = CreateEditorViewInfo<TEditorViewInfo>();
    TEditorFountain* fountain = view->Fountain();
    ASSERT_NE(fountain, nullptr);
    EXPECT_EQ(fountain->Owner(), nullptr);
    // The view is the one handler on the fountain's notifier. A second registration would make a
    // single colour change arrive at the view twice.
    EXPECT_EQ(fountain->Notifier()->HandlerCount(), 1);
    EXPECT_EQ(view->GetOwner(), nullptr);
    TEditorCaret editor; // any object stands for the editor
    // The factory's argument becomes the view's owner as GetOwner returns it. The editor is
    // declared first so that it is destroyed after the view that refers to it.
    auto owned = CreateEditorViewInfo<TEditorViewInfo>(&editor);
    EXPECT_EQ(owned->GetOwner(), &editor);
}

// Quotation keeps its first character whole: a quotation mark that is half a character
// would start and end tokens inside characters.
struct QuotationCase
{
    const char* Value;
    const char* Stored;
};

class ViewQuotation : public testing::TestWithParam<QuotationCase>
{
};

// Both places are checked because the view passes its quotation on to the fountain. The two must
// hold the same shortened text, not the full one in either of them.
TEST_P(ViewQuotation, KeepsTheFirstCharacter)
{
    auto view = CreateEditorViewInfo<TEditorViewInfo>();
    view->SetQuotation(GetParam().Value);
    EXPECT_EQ(view->Quotation(), GetParam().Stored);
    EXPECT_EQ(view->Fountain()->Quotation(), GetParam().Stored);
}

// The strings are Shift_JIS bytes. In 81 75 81 76 the lead byte 81 takes 75 with it, so two bytes
// stay. In B1 81 75 the first byte is a complete character, so one byte stays. An empty value
// stays empty. All these bytes are written as escapes because a hex escape swallows any hex digits
// that follow it.
INSTANTIATE_TEST_SUITE_P(Values, ViewQuotation,
                         testing::Values(QuotationCase{"'", "'"}, QuotationCase{"\"'", "\""},
                                         QuotationCase{"", ""},
                                         // 「, then 「」 and a half-width kana after it
                                         QuotationCase{"\x81\x75", "\x81\x75"},
                                         QuotationCase{"\x81\x75\x81\x76", "\x81\x75"},
                                         QuotationCase{"\x81\x75\xB1", "\x81\x75"},
                                         // a lead byte with nothing after it is a byte of its own
                                         QuotationCase{"\x81", "\x81"}, QuotationCase{"\xB1\x81\x75", "\xB1"}));

// Holds the option objects as the editor and the property holder publish them.
class TOptionsHolder : public TComponent
{
public:
    // Made without an owner, since the tests keep holders on the stack and they are destroyed at
    // the end of the scope.
    TOptionsHolder() : TComponent(nullptr) {}
    std::string ClassName() const override { return "TOptionsHolder"; }
    const TPropList& PublishedProperties() const override
    {
        using H = TOptionsHolder;
        // Built on the first call and then shared by all holders, which works because the entries
        // name member functions and not one holder's objects. Each entry has a getter and no
        // setter, so loading fills the option objects that already exist and does not replace
        // them.
        static const TPropList List = InheritProperties(TComponent::PublishedProperties(), {
            ObjectProp<H>("Caret", &H::Caret), ObjectProp<H>("Imagebar", &H::Imagebar),
            ObjectProp<H>("Leftbar", &H::Leftbar), ObjectProp<H>("Margin", &H::Margin),
            ObjectProp<H>("Marks", &H::Marks), ObjectProp<H>("Ruler", &H::Ruler),
            ObjectProp<H>("Speed", &H::Speed), ObjectProp<H>("View", &H::View),
        });
        return List;
    }
    // The accessors lend pointers to what O holds; ownership stays with the holder. They are also
    // the getters named in the property list, so a new option object needs both an accessor here
    // and an entry there.
    TEditorCaret* Caret() { return &O.Caret; }
    TEditorImagebar* Imagebar() { return &O.Imagebar; }
    TEditorLeftbar* Leftbar() { return &O.Leftbar; }
    TEditorMargin* Margin() { return &O.Margin; }
    TEditorMarks* Marks() { return &O.Marks; }
    TEditorRuler* Ruler() { return &O.Ruler; }
    TEditorSpeed* Speed() { return &O.Speed; }
    TEditorViewInfo* View() { return O.View.get(); }

    TOptions O;
};

// The stream's content may hold zero bytes, so the string is built from pointer and size and not
// from a terminated text. It is a copy, made before the stream and its memory go away.
std::string StoredForm(TOptionsHolder& Holder)
{
    TMemoryStream stream;
    WriteComponent(&stream, &Holder);
    return std::string(static_cast<const char*>(stream.Memory()), static_cast<size_t>(stream.Size()));
}

TEST(EditorOptionsStorage, DefaultsAreNotStored)
{
    TOptionsHolder defaults;
    std::string form = StoredForm(defaults);
    // Names are searched as plain substrings of the whole form, whichever object they belong to.
    // Visible, for example, covers the marks, the ruler and the imagebar at once, and a longer
    // property name that contains one of these would match too.
    for (const char* name : {"TabSpaceCount", "GaugeRange", "Column", "DigitWidth", "CaretVerticalAc",
                             "DefaultCursor", "LeftMarginCursor", "Quotation", "Visible", "Character"})
        EXPECT_EQ(form.find(name), std::string::npos) << name;
}

TEST(EditorOptionsStorage, SettingsTravelAndCursorsAreStoredByName)
{
    TOptionsHolder source;
    // The values are chosen to differ from the defaults, because a setting equal to its default is
    // not written and reading it back would prove nothing. The gauge range of 8, for instance, is
    // one that a new ruler reports as a change.
    source.Caret()->SetTabSpaceCount(4);
    source.Caret()->SetAutoIndent(false);
    source.Caret()->Cursors()->SetDefaultCursor(crHandPoint);
    source.Caret()->Cursors()->SetLeftMarginCursor(crArrow);
    source.Margin()->SetLeft(30);
    source.Marks()->WrapMark()->SetVisible(true);
    source.View()->SetQuotation("'");
    source.View()->Colors()->Str()->SetColor(clRed);
    source.Ruler()->SetGaugeRange(8);
    source.Leftbar()->SetShowNumberMode(nmLine);
    source.Imagebar()->SetVisible(false);
    source.Speed()->SetInitBracketsFull(true);
    std::string form = StoredForm(source);
    // Finding the identifiers as text shows that cursors are stored by name and not by number. The
    // search for crArrow cannot be satisfied by crRightArrow, since the letters after cr differ.
    EXPECT_NE(form.find("crHandPoint"), std::string::npos);
    EXPECT_NE(form.find("crArrow"), std::string::npos);

    // A second holder starts with the defaults, so the values checked below can only have come
    // from the stream.
    TOptionsHolder target;
    TMemoryStream stream;
    stream.Write(form.data(), static_cast<int>(form.size()));
    // Writing leaves the position at the end, and without going back to 0 the reader would find no
    // data.
    stream.SetPosition(0);
    ReadComponent(&stream, &target);
    EXPECT_EQ(target.Caret()->TabSpaceCount(), 4);
    EXPECT_FALSE(target.Caret()->AutoIndent());
    EXPECT_EQ(target.Caret()->Cursors()->DefaultCursor(), crHandPoint);
    EXPECT_EQ(target.Caret()->Cursors()->LeftMarginCursor(), crArrow);
    EXPECT_EQ(target.Margin()->Left(), 30);
    EXPECT_TRUE(target.Marks()->WrapMark()->Visible());
    EXPECT_EQ(target.View()->Quotation(), "'");
    EXPECT_EQ(target.View()->Colors()->Str()->Color(), clRed);
    EXPECT_EQ(target.Ruler()->GaugeRange(), 8);
    EXPECT_EQ(target.Leftbar()->ShowNumberMode(), nmLine);
    EXPECT_FALSE(target.Imagebar()->Visible());
    EXPECT_TRUE(target.Speed()->InitBracketsFull());
}

TEST(EditorCursorNames, StandardAndOwnNamesWithoutCase)
{
    struct Case
    {
        const char* Ident;
        TCursor Cursor;
    };
    for (const Case& c : {Case{"crIBeam", crIBeam}, Case{"CRIBEAM", crIBeam}, Case{"crhandpoint", crHandPoint},
                          Case{"crRightArrow", crRightArrow}, Case{"CRDRAGSELCOPY", crDragSelCopy}}) {
        // A start value that none of the cases expects, so a lookup that returns true without
        // setting the cursor fails the comparison below.
        int64_t cursor = 12345;
        EXPECT_TRUE(EditorIdentToCursor(c.Ident, cursor)) << c.Ident;
        EXPECT_EQ(cursor, c.Cursor) << c.Ident;
    }
    int64_t cursor = 0;
    EXPECT_FALSE(EditorIdentToCursor("crNothing", cursor));
    std::string ident;
    // The number has no name, and the answer must be false rather than an invented identifier.
    EXPECT_FALSE(EditorCursorToIdent(12345, ident));
    // An ASSERT, since the text is worth comparing only if the lookup succeeded. Names are
    // accepted in any case on the way in, but this direction gives back one fixed spelling.
    ASSERT_TRUE(EditorCursorToIdent(crDrag, ident));
    EXPECT_EQ(ident, "crDrag");
}

} // namespace
