/*
 * Checks the editor as a component: its construction values, the objects it owns or refers to,
 * sharing of text between editors, storage, and how its window is made and remade. Most tests
 * build one through a guard that frees it at the end of the scope, and many never create a window,
 * because text and options must work without one. A recurring theme is lifetime: fountains, image
 * lists, menus and other editors are destroyed while still in use, and the editor must let go of
 * them. Window tests ask for the handle explicitly, then compare styles, text and position.
 */
#include "editor/control/EdEditor.h"

#include "editor/EdUtils.h"

#include "framework/Forms.h"
#include "framework/Streaming.h"

#include "TestFiles.h"
#include "WindowHarness.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace std::string_literals;

// An editor freed at the end of the scope, hidden unless put on the host form.
struct TEditorGuard
{
    // A parent alone does not stand for a window here: tests that need one go on to call
    // HandleNeeded or Handle. The editor has no owner, so this guard is what frees it.
    explicit TEditorGuard(bool Shown = false) : Editor(CreateTextEditor<TTextEditor>(nullptr))
    {
        if (Shown)
            Editor->SetParent(harness::HostForm());
    }
    // The guard must not be copied, since both copies would delete the same editor.
    ~TEditorGuard() { delete Editor; }
    TTextEditor* operator->() const { return Editor; }
    TTextEditor* Editor;
};

// The calls of the hidden-buffer case, on any line list.
void FillLines(TEditorStrings& Lines)
{
    Lines.Clear();
    Lines.Add("a");
    // Mixes a lone CR, a lone LF and a CR LF pair in one added string, so that each list has to
    // treat the different breaks alike.
    Lines.Add("b\rc\nd\r\n");
    Lines.Add("");
    Lines.Add("ends in a break\r\n");
    Lines.BeginUpdate();
    for (int i = 0; i < 1000; ++i)
        Lines.Add("line " + std::to_string(i));
    Lines.EndUpdate();
    // Deleting and inserting near the start after the batch shifts over a thousand rows, which
    // tests the row bookkeeping as well as plain appending.
    Lines.Delete(3);
    Lines.Insert(2, "inserted");
    // The wrap settings are reached through the rows because a plain list has no editor to ask.
    // They are set before the last line is added, so that its 50 bytes are wrapped on arrival;
    // saving must not turn those wraps into line breaks.
    Lines.Rows().WrapOption().SetWrapByte(20);
    Lines.SetWordWrap(true);
    Lines.Add(std::string(50, 'x'));
}

TEST(TextEditorBuffer, HiddenShownAndPlainListsSaveTheSameBytes)
{
    TScratchDir dir("editor-buffer");
    // A list without any editor gives the reference bytes, so a fault tied to the window cannot
    // hide in the expected value as well.
    TEditorStrings plain;
    FillLines(plain);
    plain.SaveToFile(dir.File("plain.txt"));
    const std::string expected = ReadFileBytes(dir.File("plain.txt"));
    // Guards against a comparison of empty or nearly empty files, which would pass without showing
    // anything.
    ASSERT_GT(expected.size(), 1000u);

    struct Case
    {
        const char* Name;
        std::function<void(TTextEditor*)> Window;
    };
    // Each case brings the window into its state before the lines are filled in. The second has
    // had a window and lost its parent again, so text must not be sent to a window that is no
    // longer there.
    const Case cases[] = {
        {"never shown", [](TTextEditor*) {}},
        {"shown and hidden again",
         [](TTextEditor* E) {
             E->SetParent(harness::HostForm());
             E->HandleNeeded();
             harness::Pump();
             E->SetParent(nullptr);
         }},
        {"shown",
         [](TTextEditor* E) {
             E->SetParent(harness::HostForm());
             E->HandleNeeded();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TEditorGuard editor;
        c.Window(editor.Editor);
        FillLines(*editor->Lines());
        harness::Pump();
        editor->Lines()->SaveToFile(dir.File("editor.txt"));
        EXPECT_EQ(ReadFileBytes(dir.File("editor.txt")), expected);
        if (std::string(c.Name) == "never shown")
            EXPECT_FALSE(editor->HandleAllocated());
    }
}

TEST(TextEditorConstruction, ValuesAfterConstruction)
{
    TEditorGuard editor;
    EXPECT_EQ(editor->Width(), 185);
    EXPECT_EQ(editor->Height(), 89);
    EXPECT_EQ(editor->Cursor(), crIBeam);
    EXPECT_TRUE(editor->TabStop());
    EXPECT_FALSE(editor->ParentColor());
    EXPECT_EQ(editor->Color(), static_cast<TColor>(0xFFFFFF));
    EXPECT_EQ(editor->Font()->Name(), "ＭＳ ゴシック");
    EXPECT_EQ(editor->Font()->Size(), 12);
    EXPECT_EQ(editor->Font()->Color(), clBlack);
    EXPECT_FALSE(editor->ReadOnly());
    EXPECT_FALSE(editor->WordWrap());
    EXPECT_EQ(editor->RowMargin(), 0);
    EXPECT_EQ(editor->ScrollbarSumOption(), tsAutoSize);
    EXPECT_TRUE(editor->bHScrollMax());
    EXPECT_EQ(editor->HitStyle(), hsSelect);
    EXPECT_FALSE(editor->Selection().BoxMode);
    EXPECT_TRUE(editor->SkipEmptyRows());
    EXPECT_EQ(editor->SpaceIndentMode(), 0);
    // The row height is still 0 while there is no window, so code that divides by it must allow
    // for a hidden editor.
    EXPECT_EQ(editor->RowHeight(), 0);
    EXPECT_EQ(editor->Fountain(), nullptr);
    EXPECT_EQ(editor->ActiveFountain(), editor->View()->Fountain());
    // The cast turns the editor into its view base, the type the list and the rows keep, so that
    // both sides of the comparison point to the same part of the object.
    EXPECT_EQ(editor->Lines()->Owner(), static_cast<TEditorView*>(editor.Editor));
    EXPECT_EQ(&editor->Lines()->Rows(), &editor->ScreenStrings());
    EXPECT_EQ(editor->ScreenStrings().FirstEditor(), static_cast<TEditorView*>(editor.Editor));
    EXPECT_EQ(editor->Delimiters(), DefaultDelimiters());
    EXPECT_EQ(editor->BorderStyle(), bsNone);
    EXPECT_TRUE(editor->Ctl3D());
    EXPECT_EQ(editor->ScrollBars(), ssNone);
    EXPECT_TRUE(editor->WantReturns());
    EXPECT_TRUE(editor->WantTabs());
    EXPECT_EQ(editor->ImeMode(), imDontCare);
    EXPECT_EQ(editor->ImageDigits(), nullptr);
    EXPECT_EQ(editor->ImageMarks(), nullptr);
    // Without a fountain of its own the editor works with the one inside its view, so the reserved
    // words come from there too.
    EXPECT_EQ(editor->ReserveWordList(), editor->View()->Fountain()->ReserveWordList());
    auto* popup = dynamic_cast<TEditorPopupMenu*>(editor->PopupMenu());
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->Editor(), editor.Editor);
    EXPECT_EQ(popup->Owner(), editor.Editor);
    // Checked last, so that it also covers the reads above: none of them may create a window as a
    // side effect.
    EXPECT_FALSE(editor->HandleAllocated());
}

TEST(TextEditorConstruction, TheUnitStartedBeforeAnyEditor)
{
    EXPECT_GE(EdEditorUnitStarts(), 1);
    EXPECT_EQ(ScreenWidthBound(), GetSystemMetrics(SM_CXVIRTUALSCREEN));
    EXPECT_NE(DotLines(), nullptr);
}

TEST(TextEditorConstruction, DottedLinesAreMadeOncePerPairOfColours)
{
    constexpr TColor red = 0x0000FF, white = 0xFFFFFF, blue = 0xFF0000;
    TBitmap* line = GetDotLine(red, white);
    // The first colour fills the even columns and the second the odd ones. The same pair must
    // return the same bitmap, while swapping the colours makes a different one because the dots
    // change places.
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(GetDotLine(red, white), line);
    EXPECT_NE(GetDotLine(white, red), line);
    EXPECT_EQ(line->Width(), GetSystemMetrics(SM_CXVIRTUALSCREEN));
    EXPECT_EQ(line->Height(), 1);
    // The probes counted from the right edge expect an even width: the last column is odd only
    // then, and so has the second colour.
    for (int x : {0, 2, 4, line->Width() - 2})
        EXPECT_EQ(line->Pixel(x, 0), red) << x;
    for (int x : {1, 3, line->Width() - 1})
        EXPECT_EQ(line->Pixel(x, 0), white) << x;

    // Drawn from x 5 up to 12 on the second row of a blue picture.
    TBitmap picture(20, 3);
    picture.Canvas()->Brush()->SetColor(blue);
    picture.Canvas()->FillRect(Rect(0, 0, 20, 3));
    // Both orders of red and white were requested above and are in the list already, so drawing
    // must find its line there and leave the count as it is.
    const int count = DotLines()->Count();
    DrawDotLine(picture.Canvas(), 5, 1, white, red, 12);
    EXPECT_EQ(DotLines()->Count(), count) << "the cached line";
    std::string row;
    // Turns the row into one letter per pixel, with a question mark for an unexpected colour, so
    // that a failure shows the whole pattern at once.
    for (int x = 0; x < 20; ++x)
        row += picture.Pixel(x, 1) == red ? 'r' : picture.Pixel(x, 1) == white ? 'w' : picture.Pixel(x, 1) == blue ? 'b' : '?';
    // The end is excluded: 12 stays blue and x 5 to 11 are drawn. Odd columns are red and even
    // ones white, just as in the line made with white first. The two checks below make sure the
    // neighbouring rows are untouched.
    EXPECT_EQ(row, "bbbbbrwrwrwrbbbbbbbb");
    EXPECT_EQ(picture.Pixel(5, 0), blue);
    EXPECT_EQ(picture.Pixel(5, 2), blue);
}

TEST(TextEditorConstruction, AFreedPopupMenuLeavesTheEditor)
{
    TEditorGuard editor;
    // The menu is owned by the editor but can be destroyed on its own. The editor must then clear
    // its reference, or it would keep pointing at a freed menu.
    delete editor->PopupMenu();
    EXPECT_EQ(editor->PopupMenu(), nullptr);
}

TEST(TextEditorConstruction, UndoListMaxHasAFloorOf64)
{
    TEditorGuard editor;
    // The pairs hold the value set and the value read back: 10 is raised to 64, while 64 and 100
    // are kept.
    const std::pair<int, int> cases[] = {{10, 64}, {100, 100}, {64, 64}};
    for (auto [set, read] : cases) {
        editor->SetUndoListMax(set);
        EXPECT_EQ(editor->UndoListMax(), read) << set;
    }
}

class TMyCaret : public TEditorCaret
{
};

// Replaces the caret through the factory method and records who reports an option change, so that
// tests can count the notifications.
class TCaretEditor : public TTextEditor
{
public:
    using TTextEditor::TTextEditor;
    std::vector<TObject*> Senders;

protected:
    // A virtual call made inside the base constructor would not reach this override, so the caret
    // has to be created after the whole object exists. The new caret passes through Wired, and its
    // later changes reach OptionChanged.
    std::unique_ptr<TEditorCaret> CreateCaret() override { return Wired(std::make_unique<TMyCaret>()); }
    void OptionChanged(TObject* Sender) override
    {
        Senders.push_back(Sender);
        // The base still has to handle the change, or the editor under test would stop reacting to
        // its own options.
        TTextEditor::OptionChanged(Sender);
    }
};

TEST(TextEditorConstruction, ADescendantsFactoryObjectIsUsed)
{
    std::unique_ptr<TCaretEditor> editor(CreateTextEditor<TCaretEditor>(nullptr));
    ASSERT_NE(dynamic_cast<TMyCaret*>(editor->Caret()), nullptr);
    EXPECT_EQ(&editor->CaretOptions(), editor->Caret());
    editor->Caret()->SetStyle(csBrief);
    // Exactly one notification with the caret as sender shows that the replacement is connected,
    // and connected only once.
    ASSERT_EQ(editor->Senders.size(), 1u);
    EXPECT_EQ(editor->Senders[0], editor->Caret());
}

TEST(TextEditorOptions, MarksUnderlineSetsTheAllowance)
{
    TEditorGuard editor(true);
    editor->Marks()->Underline()->SetVisible(true);
    // Showing the underline reserves one pixel in the margin, and hiding it gives that pixel back.
    EXPECT_EQ(editor->Margin()->Underline(), 1);
    editor->Marks()->Underline()->SetVisible(false);
    EXPECT_EQ(editor->Margin()->Underline(), 0);
}

TEST(TextEditorOptions, CaretChangeEmptiesUndoOnlyWithAWindow)
{
    for (bool shown : {true, false}) {
        SCOPED_TRACE(shown ? "shown" : "hidden");
        TEditorGuard editor(shown);
        if (shown)
            editor->HandleNeeded();
        editor->Lines()->Add("one");
        editor->Lines()->Add("two");
        // Undoing one of the two additions leaves one step to undo and one to redo, so both lists
        // have something to lose when the caret style changes.
        editor->Undo();
        ASSERT_TRUE(editor->CanUndo());
        ASSERT_TRUE(editor->CanRedo());
        editor->Caret()->SetStyle(csBrief);
        EXPECT_EQ(editor->CanUndo(), !shown);
        EXPECT_EQ(editor->CanRedo(), !shown);
    }
}

TEST(TextEditorOptions, ViewBracketReparsesTheRows)
{
    TEditorGuard editor;
    // The rows are added before the bracket exists, so the second can only be recognised as inside
    // it if the end of the update parses them again. Index 0 is the first bracket in the list.
    editor->Lines()->Add("x /* a");
    editor->Lines()->Add("inside");
    editor->Lines()->Add("*/ y");
    // An item's brackets tell nobody; the update's end does.
    editor->View()->Brackets()->BeginUpdate();
    auto* bracket = static_cast<TFountainBracketItem*>(editor->View()->Brackets()->Add());
    bracket->SetLeftBracket("/*");
    bracket->SetRightBracket("*/");
    editor->View()->Brackets()->EndUpdate();
    EXPECT_EQ(editor->ScreenStrings().RowAttributeData(1).BracketIndex, 0);
}

TEST(TextEditorTokens, AtAPointAndAtTheCaret)
{
    TEditorGuard editor(true);
    editor->HandleNeeded();
    editor->View()->Brackets()->BeginUpdate();
    auto* bracket = static_cast<TFountainBracketItem*>(editor->View()->Brackets()->Add());
    bracket->SetLeftBracket("/*");
    bracket->SetRightBracket("*/");
    editor->View()->Brackets()->EndUpdate();
    editor->Lines()->Add("x /* ab */ yz");
    // Gives a point one pixel inside the cell of a column on the first row. In the text above,
    // column 5 is the "a" between the brackets and column 12 the last letter of "yz".
    auto at = [&](int Col) {
        return POINT{editor->Operations().TextLeft() + Col * editor->ColWidth() + 1, editor->Operations().TextTop() + 1};
    };
    // With the fountain and its brackets.
    std::string token;
    editor->TokenAt(at(5), token);
    // The token at a letter inside the brackets begins at the opening bracket, because the
    // fountain takes bracketed text as a unit. Selecting at the caret further down gives just the
    // word.
    EXPECT_EQ(token.substr(0, 2), "/*");
    EXPECT_NE(token.find("ab"), std::string::npos);
    EXPECT_EQ(editor->TokenKindAt(at(5)), FountainTokens::tkBracket);
    editor->TokenAt(at(12), token);
    EXPECT_EQ(token, "yz");
    EXPECT_NE(editor->TokenKindAt(at(12)), FountainTokens::tkBracket);
    // At the system caret, without the fountain: the word alone.
    editor->SetCaret(0, 6);
    editor->SelectTokenAtCaret();
    EXPECT_EQ(editor->SelText(), "ab");
    editor->SelectTokenAtPos(at(12));
    EXPECT_EQ(editor->SelText(), "yz");
}

// Rows' parser states, for comparing two parses of one text.
std::vector<uint32_t> StatesOf(const TEditorScreenStrings& Rows)
{
    std::vector<uint32_t> states;
    for (int r = 0; r < Rows.Count(); ++r) {
        const TRowAttributeData d = Rows.RowAttributeData(r);
        // Each row adds two packed values, so two results are equal only if the number of rows and
        // the state of each row agree.
        states.push_back(TRowAttributeStringList::PackState1(d));
        states.push_back(TRowAttributeStringList::PackState2(d));
    }
    return states;
}

TEST(TextEditorFountains, AFreedFountainLeavesTheViewsStates)
{
    TEditorGuard editor;
    // The reference holds the same text but never gets the fountain, so it shows what the states
    // must return to once that is gone.
    TEditorGuard reference;
    for (TEditorGuard* e : {&editor, &reference}) {
        (*e)->Lines()->Add("x /* a");
        (*e)->Lines()->Add("inside");
        (*e)->Lines()->Add("more");
    }
    auto* fountain = CreateStoreComponent<TEditorFountain>(nullptr);
    auto* bracket = static_cast<TFountainBracketItem*>(fountain->EditorBrackets()->Add());
    bracket->SetLeftBracket("/*");
    bracket->SetRightBracket("*/");
    editor->SetFountain(fountain);
    // Proves that the fountain did change the rows. Without this the final comparison could pass
    // because nothing had happened at all.
    EXPECT_EQ(editor->ScreenStrings().RowAttributeData(1).BracketIndex, 0);
    EXPECT_EQ(fountain->Notifier()->HandlerCount(), 1);
    editor->SetFountain(fountain);
    // Setting the same fountain again must not register a second handler.
    EXPECT_EQ(fountain->Notifier()->HandlerCount(), 1);
    delete fountain;
    EXPECT_EQ(editor->Fountain(), nullptr);
    EXPECT_EQ(StatesOf(editor->ScreenStrings()), StatesOf(reference->ScreenStrings()));
}

TEST(TextEditorFountains, OneParserUntilTheActiveFountainChanges)
{
    TEditorGuard editor;
    TRowParser* first = editor->CreateParser();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(static_cast<TFountainParser*>(first)->Fountain(), editor->View()->Fountain());
    editor->Lines()->Add("a");
    editor->Lines()->Add("b");
    // Adding rows parses them but must not replace the parser, so a caller may keep the pointer as
    // long as the active fountain stays the same.
    EXPECT_EQ(editor->CreateParser(), first);
    auto* fountain = CreateStoreComponent<TEditorFountain>(nullptr);
    editor->SetFountain(fountain);
    TRowParser* own = editor->CreateParser();
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(static_cast<TFountainParser*>(own)->Fountain(), fountain);
    EXPECT_EQ(editor->CreateParser(), own);
    delete fountain;
    // With its own fountain freed, the editor falls back to the view's, and the parser must follow
    // instead of holding on to the deleted one.
    EXPECT_EQ(static_cast<TFountainParser*>(editor->CreateParser())->Fountain(), editor->View()->Fountain());
}

TEST(TextEditorFountains, AReservedWordColourReachesTheEditorOnce)
{
    std::unique_ptr<TCaretEditor> editor(CreateTextEditor<TCaretEditor>(nullptr));
    auto* fountain = CreateStoreComponent<TEditorFountain>(nullptr);
    editor->SetFountain(fountain);
    // Assigning the fountain may itself send notifications. They are dropped so that the count
    // covers only the colour change.
    editor->Senders.clear();
    fountain->Reserve()->SetColor(clRed);
    ASSERT_EQ(editor->Senders.size(), 1u);
    EXPECT_EQ(editor->Senders[0], fountain);
    // The editor goes first here, so the fountain's deletion must not notify an editor that no
    // longer exists.
    editor.reset();
    delete fountain;
}

TEST(TextEditorFountains, ADifferentReservedWordListReparses)
{
    TEditorGuard editor;
    editor->Lines()->Add("alpha beta");
    TStringList words;
    words.Add("alpha");
    // The editor keeps its list object and takes over only the contents: the pointer is the same
    // after the assignment, and the words are equal. The local list can therefore go out of scope.
    TStringList* own = editor->ReserveWordList();
    editor->SetReserveWordList(&words);
    EXPECT_EQ(own, editor->ReserveWordList());
    EXPECT_TRUE(editor->ReserveWordList()->Equals(&words));
}

TEST(TextEditorImages, AFreedImageListLeavesTheEditor)
{
    struct Case
    {
        const char* Name;
        void (TTextEditor::*Set)(TImageList*);
        TImageList* (TTextEditor::*Get)() const;
    };
    // Both image properties follow the same rules, so member pointers let one body test each in
    // turn.
    const Case cases[] = {
        {"digits", &TTextEditor::SetImageDigits, &TTextEditor::ImageDigits},
        {"marks", &TTextEditor::SetImageMarks, &TTextEditor::ImageMarks},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TEditorGuard editor(true);
        editor->HandleNeeded();
        auto* images = new TImageList(nullptr);
        auto* kept = new TImageList(nullptr);
        (editor.Editor->*c.Set)(kept);
        (editor.Editor->*c.Set)(images);
        // This list was replaced by the second and no longer belongs to the editor. Its deletion
        // must not clear the property, which now refers to the other.
        delete kept;
        EXPECT_EQ((editor.Editor->*c.Get)(), images);
        delete images;
        EXPECT_EQ((editor.Editor->*c.Get)(), nullptr);
    }
}

TEST(TextEditorImages, OneListForBothStaysWatchedWhileEitherHoldsIt)
{
    TEditorGuard editor;
    auto* images = new TImageList(nullptr);
    editor->SetImageDigits(images);
    editor->SetImageMarks(images);
    // The list is still used for the marks. If giving up the digits also ended the watch on it,
    // the deletion below would leave the marks pointing at freed memory.
    editor->SetImageDigits(nullptr);
    delete images;
    EXPECT_EQ(editor->ImageMarks(), nullptr);
}

TEST(TextEditorProperties, ReadOnlyWithTextSelectedPutsTheDefaultCursorBack)
{
    TEditorGuard editor;
    editor->Lines()->Add("some text");
    editor->Caret()->Cursors()->SetDefaultCursor(crArrow);
    editor->SetCaret(0, 0);
    editor->StartSelection();
    editor->SetCaret(0, 4);
    editor->ExtendSelection();
    // A cursor that differs from both the default and the I-beam, so the arrow read at the end can
    // only come from the change to read-only.
    editor->SetCursor(crDrag);
    editor->SetReadOnly(true);
    EXPECT_TRUE(editor->ReadOnly());
    EXPECT_EQ(editor->Cursor(), crArrow);
}

TEST(TextEditorFountains, TwoEditorsOnOneFountain)
{
    auto* fountain = CreateStoreComponent<TEditorFountain>(nullptr);
    TEditorGuard a;
    {
        TEditorGuard b;
        a->SetFountain(fountain);
        b->SetFountain(fountain);
        EXPECT_EQ(fountain->Notifier()->HandlerCount(), 2);
    }
    EXPECT_EQ(fountain->Notifier()->HandlerCount(), 1);
    a->SetFountain(nullptr);
    EXPECT_EQ(fountain->Notifier()->HandlerCount(), 0);
    delete fountain;
}

TEST(TextEditorSharing, TwoEditorsOneText)
{
    TEditorGuard a;
    // A bare pointer instead of a guard, because this editor is deleted in the middle of the test
    // to show that the shared text outlives the editor it came from.
    auto* b = CreateTextEditor<TTextEditor>(nullptr);
    b->Lines()->Add("first");
    a->ShareScreenStrings(b);
    TEditorStrings* lines = a->Lines();
    b->Lines()->Add("second");
    EXPECT_EQ(a->Lines()->Text(), "first\r\nsecond\r\n");
    // The undo list belongs to the shared text: undoing in one editor takes back a line that was
    // added through the other.
    a->Undo();
    EXPECT_EQ(b->Lines()->Text(), "first\r\n");
    delete b;
    // The line list must stay the same object after the other editor is gone, since callers may
    // hold its pointer, and it must still accept new lines.
    EXPECT_EQ(a->Lines(), lines);
    a->Lines()->Add("third");
    EXPECT_EQ(a->Lines()->Text(), "first\r\nthird\r\n");
}

TEST(TextEditorSharing, SharingRowsAlreadyOwnChangesNothing)
{
    TEditorGuard a;
    TEditorGuard b;
    b->Lines()->Add("text");
    a->ShareScreenStrings(b.Editor);
    // The three requests are sharing with itself, sharing again with the same partner, and sharing
    // back the other way. In each the rows are already the editor's own, so nothing may be
    // replaced or reset.
    const std::function<void()> cases[] = {
        [&] { a->ShareScreenStrings(a.Editor); },
        [&] { a->ShareScreenStrings(b.Editor); },
        [&] { b->ShareScreenStrings(a.Editor); },
    };
    int row = 0;
    for (const auto& share : cases) {
        // The selection and the caret stay as they were.
        a->SetCaret(row, 1);
        a->StartSelection();
        a->SetCaret(row, 3);
        a->ExtendSelection();
        share();
        EXPECT_EQ(a->Selection().State, 2);
        // Both "text" and "more" take 6 bytes with their break, so row 1 starts at 6 and the
        // selection there at 7.
        EXPECT_EQ(a->SelStart(), 6 * row + 1);
        EXPECT_EQ(a->SelLength(), 2);
        EXPECT_EQ(a->Row(), row);
        EXPECT_EQ(a->Col(), 3);
        a->ClearSelection();
        a->Lines()->Add("more");
        // Still two editors on the rows: a repeated request must neither register one twice nor
        // drop one.
        EXPECT_EQ(b->ScreenStrings().EditorCount(), 2);
        row = 1;
    }
    EXPECT_EQ(b->Lines()->Text(), "text\r\nmore\r\nmore\r\nmore\r\n");
}

TEST(TextEditorSharing, AnotherEditorsChangeLeavesCaretsAndSelectionsOnCharacters)
{
    // B stands inside what A turns into ソ表 ($83 $5C $95 $5C): at column 3, or selecting
    // columns 1 to 3; B's place moves to the start of the character it now falls in.
    TEditorGuard a(true), b(true);
    a->HandleNeeded();
    b->HandleNeeded();
    b->ShareScreenStrings(a.Editor);
    struct
    {
        const char* Name;
        int Start, End;         // B's selection, or its caret at Start when equal
        DWORD SelStart, SelEnd; // B's afterwards
        const char* Typed;      // by B
        const char* Expected;
    } cases[] = {
        {"caret", 3, 3, 2, 2, "x", "\x83\x5Cx\x95\x5C\r\n"},
        {"selection", 1, 3, 0, 2, "x", "x\x95\x5C\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        a->Lines()->SetText("abcd\r\n");
        SendMessageA(b->Handle(), EM_SETSEL, WPARAM(c.Start), LPARAM(c.End));
        SendMessageA(a->Handle(), EM_SETSEL, 0, 4);
        SendMessageA(a->Handle(), EM_REPLACESEL, 0, LPARAM("\x83\x5C\x95\x5C"));
        // The starting values appear in no expected result, so a message that writes nothing is
        // noticed.
        DWORD start = 99, end = 99;
        SendMessageA(b->Handle(), EM_GETSEL, WPARAM(&start), LPARAM(&end));
        EXPECT_EQ(start, c.SelStart);
        EXPECT_EQ(end, c.SelEnd);
        // What is typed must fit between whole characters. A position left on a trail byte would
        // split one and damage the text for both editors.
        SendMessageA(b->Handle(), EM_REPLACESEL, 0, LPARAM(c.Typed));
        EXPECT_EQ(a->Lines()->Text(), c.Expected);
    }
}

TEST(TextEditorSharing, CaretAndSelectionComeInsideTheNewRows)
{
    TEditorGuard a(true);
    a->HandleNeeded();
    TEditorGuard small;
    a->Lines()->BeginUpdate();
    for (int i = 0; i < 1000; ++i)
        a->Lines()->Add("row " + std::to_string(i));
    a->Lines()->EndUpdate();
    for (int i = 0; i < 10; ++i)
        small->Lines()->Add("s");
    a->SetCaret(900, 2);
    a->StartSelection();
    a->SetCaret(950, 0);
    a->ExtendSelection();
    ASSERT_EQ(a->Selection().State, 2);
    // The caret and selection lie around rows 900 to 950 and the new text has 10 rows, so none of
    // these positions exist any more. The selection is dropped rather than shortened.
    a->ShareScreenStrings(small.Editor);
    EXPECT_EQ(a->Selection().State, 0);
    // Row 10 is allowed because each line ends in a break, which leaves an empty place behind the
    // last one.
    EXPECT_LE(a->Row(), 10);
    EXPECT_LE(a->TopRow(), 10);
    EXPECT_EQ(a->Lines()->Count(), 10);
}

TEST(TextEditorChanges, OnChangeOncePerAddOrBatchAndNotForMarks)
{
    TEditorGuard editor;
    int changes = 0;
    editor->OnChange = [&](TObject*) { ++changes; };
    editor->Lines()->Add("a");
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(editor->Modified());
    editor->Lines()->BeginUpdate();
    editor->Lines()->Add("b");
    editor->Lines()->Add("c");
    editor->Lines()->EndUpdate();
    // The two additions inside the update count as one change, reported when it ends: 1 + 1 = 2.
    EXPECT_EQ(changes, 2);
    editor->SetModified(false);
    // Row marks are not part of the text, so setting and removing one neither reports a change nor
    // marks the text as modified.
    editor->PutRowMark(0, 1);
    editor->DeleteRowMark(0, 1);
    EXPECT_EQ(changes, 2);
    EXPECT_FALSE(editor->Modified());
}

TEST(TextEditorChanges, LoadedWrapsAndClearsModified)
{
    TEditorGuard editor;
    editor->Lines()->Add(std::string(50, 'x'));
    editor->WrapOption()->SetWrapByte(20);
    editor->BeginLoading();
    editor->SetWordWrap(true);
    // While loading, the wrap setting is only noted and the text stays one row. Loaded applies it
    // and splits the 50 bytes into 20, 20 and 10, and it clears the modified flag that adding the
    // line had set.
    EXPECT_EQ(editor->ScreenStrings().Count(), 1);
    editor->Loaded();
    EXPECT_EQ(editor->ScreenStrings().Count(), 3);
    EXPECT_FALSE(editor->Modified());
}

// The stored form of an editor.
std::string Stored(TTextEditor* Editor)
{
    TMemoryStream stream;
    WriteComponent(&stream, Editor);
    return std::string(static_cast<const char*>(stream.Memory()), static_cast<size_t>(stream.Size()));
}

TEST(TextEditorStorage, BorderStyleIsStoredUnlessSingleAndReadsBackEqual)
{
    TEditorGuard none;
    // The border that a new editor starts with is written out, and the single one is the value
    // left out. Code that reads the stored form cannot take a missing entry to mean no border.
    EXPECT_NE(Stored(none.Editor).find("BorderStyle"), std::string::npos);
    TEditorGuard single;
    single->SetBorderStyle(bsSingle);
    EXPECT_EQ(Stored(single.Editor).find("BorderStyle"), std::string::npos);

    TEditorGuard source;
    source->Lines()->Add("one");
    source->Lines()->Add("two");
    source->SetReadOnly(true);
    source->SetScrollBars(ssBoth);
    source->SetWantTabs(false);
    source->SetUndoListMax(100);
    source->Caret()->SetStyle(csBrief);
    source->WrapOption()->SetWrapByte(40);
    source->SetWordWrap(true);
    source->Leftbar()->SetVisible(true);
    const std::string stored = Stored(source.Editor);
    TMemoryStream stream;
    stream.Write(stored.data(), static_cast<int>(stored.size()));
    // Writing leaves the stream at its end, so it has to go back to the start before reading.
    stream.SetPosition(0);
    TEditorGuard copy;
    ReadComponent(&stream, copy.Editor);
    // Comparing the two stored forms covers each stored property at once, including those without
    // a check of their own here. The line text is checked too, as both forms could lack it.
    EXPECT_EQ(Stored(copy.Editor), stored);
    EXPECT_EQ(copy->Lines()->Text(), "one\r\ntwo\r\n");
    EXPECT_EQ(copy->BorderStyle(), bsNone);
    EXPECT_FALSE(copy->Modified());
}

// Style bits of the editor's real window for one border and scroll-bar setting.
TEST(TextEditorWindow, StylesFollowBorderCtl3DAndScrollBars)
{
    struct Case
    {
        TBorderStyle Border;
        bool Ctl3D;
        TScrollStyle Bars;
        DWORD Style;   // of WS_BORDER | WS_HSCROLL | WS_VSCROLL
        DWORD ExStyle; // of WS_EX_CLIENTEDGE
    };
    // With a single border the 3-D look chooses between the sunken edge and the plain frame, and
    // never gives both. Without a border it has no effect on these bits.
    const Case cases[] = {
        {bsSingle, true, ssNone, 0, WS_EX_CLIENTEDGE},
        {bsSingle, false, ssNone, WS_BORDER, 0},
        {bsNone, true, ssNone, 0, 0},
        {bsNone, false, ssHorizontal, WS_HSCROLL, 0},
        {bsNone, true, ssVertical, WS_VSCROLL, 0},
        {bsSingle, true, ssBoth, WS_HSCROLL | WS_VSCROLL, WS_EX_CLIENTEDGE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.Border) + " " + std::to_string(c.Ctl3D) + " " + std::to_string(c.Bars));
        TEditorGuard editor(true);
        editor->SetBorderStyle(c.Border);
        editor->SetCtl3D(c.Ctl3D);
        editor->SetScrollBars(c.Bars);
        // The first request for the handle comes after all three settings, so the window is
        // created with them and not changed afterwards.
        const HWND wnd = editor->Handle();
        EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(wnd, GWL_STYLE)) & (WS_BORDER | WS_HSCROLL | WS_VSCROLL), c.Style);
        EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(wnd, GWL_EXSTYLE)) & WS_EX_CLIENTEDGE, c.ExStyle);
    }
}

TEST(TextEditorWindow, ARecreatedWindowKeepsTextCaretTopRowAndOptions)
{
    struct Case
    {
        const char* Name;
        std::function<void(TTextEditor*)> Change;
    };
    const Case cases[] = {
        {"border", [](TTextEditor* E) { E->SetBorderStyle(bsSingle); }},
        {"3-D look with a border", [](TTextEditor* E) { E->SetCtl3D(false); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TEditorGuard editor(true);
        // The 3-D look changes the window only when there is a border, so that case needs one
        // before the window is made.
        if (std::string(c.Name) == "3-D look with a border")
            editor->SetBorderStyle(bsSingle);
        editor->SetText("caption");
        for (int i = 0; i < 100; ++i)
            editor->Lines()->Add("line " + std::to_string(i));
        editor->Caret()->SetStyle(csBrief);
        editor->SetReadOnly(true);
        const HWND before = editor->Handle();
        editor->SetTopRow(40);
        editor->SetCaret(50, 3);
        c.Change(editor.Editor);
        const HWND after = editor->Handle();
        // The old handle must be dead. If the window had merely been restyled, the checks below
        // would not show that anything survives its destruction.
        EXPECT_FALSE(IsWindow(before));
        EXPECT_TRUE(IsWindow(after));
        // The caption is the editor's text, as an edit control's: its first line.
        EXPECT_EQ(editor->Lines()->Count(), 101);
        EXPECT_EQ(editor->Lines()->Strings(0), "caption");
        EXPECT_EQ(editor->Lines()->Strings(100), "line 99");
        EXPECT_EQ(editor->Row(), 50);
        EXPECT_EQ(editor->Col(), 3);
        EXPECT_EQ(editor->TopRow(), 40);
        EXPECT_EQ(editor->Caret()->Style(), csBrief);
        EXPECT_TRUE(editor->ReadOnly());
        EXPECT_EQ(harness::WindowText(after).substr(0, 9), "caption\r\n");
    }
}

TEST(TextEditorWindow, MadeWithoutANameThenGivenTheCaption)
{
    TEditorGuard editor;
    editor->SetText("caption");
    std::vector<std::string> names;
    // The previous procedure is kept and called for each message, because the window cannot be
    // created if WM_NCCREATE goes unanswered.
    TWndMethod previous = editor->WindowProc();
    editor->SetWindowProc([&](TMessage& M) {
        if (M.Msg == WM_NCCREATE || M.Msg == WM_CREATE) {
            // Both creation messages carry a CREATESTRUCT with the window's name. The name may be
            // a null pointer, which is recorded as empty text.
            const char* name = reinterpret_cast<CREATESTRUCTA*>(M.LParam)->lpszName;
            names.push_back(name ? name : "");
        }
        previous(M);
    });
    editor->SetParent(harness::HostForm());
    editor->HandleNeeded();
    // The hook refers to local variables that are destroyed before the editor, so it has to be
    // removed before the test ends and the window is torn down.
    editor->SetWindowProc(nullptr);
    EXPECT_EQ(names, (std::vector<std::string>{"", ""}));
    EXPECT_EQ(harness::WindowText(editor->Handle()), "caption");
}

TEST(TextEditorWindow, NoRedrawOnResizeInTheClass)
{
    TEditorGuard editor(true);
    editor->HandleNeeded();
    // With either bit set Windows would repaint the whole client area whenever that dimension
    // changes, which shows as flicker while resizing.
    const DWORD style = GetClassLongA(editor->Handle(), GCL_STYLE);
    EXPECT_EQ(style & (CS_HREDRAW | CS_VREDRAW), 0u);
}

} // namespace
