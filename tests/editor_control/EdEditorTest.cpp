#include "editor/control/EdEditor.h"

#include "framework/Forms.h"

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
    explicit TEditorGuard(bool Shown = false) : Editor(CreateTextEditor<TTextEditor>(nullptr))
    {
        if (Shown)
            Editor->SetParent(harness::HostForm());
    }
    ~TEditorGuard() { delete Editor; }
    TTextEditor* operator->() const { return Editor; }
    TTextEditor* Editor;
};

// The calls of the hidden-buffer case, on any line list.
void FillLines(TEditorStrings& Lines)
{
    Lines.Clear();
    Lines.Add("a");
    Lines.Add("b\rc\nd\r\n");
    Lines.Add("");
    Lines.Add("ends in a break\r\n");
    Lines.BeginUpdate();
    for (int i = 0; i < 1000; ++i)
        Lines.Add("line " + std::to_string(i));
    Lines.EndUpdate();
    Lines.Delete(3);
    Lines.Insert(2, "inserted");
    Lines.Rows().WrapOption().SetWrapByte(20);
    Lines.SetWordWrap(true);
    Lines.Add(std::string(50, 'x'));
}

TEST(TextEditorBuffer, HiddenShownAndPlainListsSaveTheSameBytes)
{
    TScratchDir dir("editor-buffer");
    TEditorStrings plain;
    FillLines(plain);
    plain.SaveToFile(dir.File("plain.txt"));
    const std::string expected = ReadFileBytes(dir.File("plain.txt"));
    ASSERT_GT(expected.size(), 1000u);

    struct Case
    {
        const char* Name;
        std::function<void(TTextEditor*)> Window;
    };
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
    EXPECT_EQ(editor->RowHeight(), 0);
    EXPECT_EQ(editor->Fountain(), nullptr);
    EXPECT_EQ(editor->ActiveFountain(), editor->View()->Fountain());
    EXPECT_EQ(editor->Lines()->Owner(), static_cast<TEditorView*>(editor.Editor));
    EXPECT_EQ(&editor->Lines()->Rows(), &editor->ScreenStrings());
    EXPECT_EQ(editor->ScreenStrings().FirstEditor(), static_cast<TEditorView*>(editor.Editor));
    EXPECT_EQ(editor->Delimiters(), DefaultDelimiters());
    EXPECT_FALSE(editor->HandleAllocated());
}

TEST(TextEditorConstruction, UndoListMaxHasAFloorOf64)
{
    TEditorGuard editor;
    const std::pair<int, int> cases[] = {{10, 64}, {100, 100}, {64, 64}};
    for (auto [set, read] : cases) {
        editor->SetUndoListMax(set);
        EXPECT_EQ(editor->UndoListMax(), read) << set;
    }
}

class TMyCaret : public TEditorCaret
{
};

class TCaretEditor : public TTextEditor
{
public:
    using TTextEditor::TTextEditor;
    std::vector<TObject*> Senders;

protected:
    std::unique_ptr<TEditorCaret> CreateCaret() override { return Wired(std::make_unique<TMyCaret>()); }
    void OptionChanged(TObject* Sender) override
    {
        Senders.push_back(Sender);
        TTextEditor::OptionChanged(Sender);
    }
};

TEST(TextEditorConstruction, ADescendantsFactoryObjectIsUsed)
{
    std::unique_ptr<TCaretEditor> editor(CreateTextEditor<TCaretEditor>(nullptr));
    ASSERT_NE(dynamic_cast<TMyCaret*>(editor->Caret()), nullptr);
    EXPECT_EQ(&editor->CaretOptions(), editor->Caret());
    editor->Caret()->SetStyle(csBrief);
    ASSERT_EQ(editor->Senders.size(), 1u);
    EXPECT_EQ(editor->Senders[0], editor->Caret());
}

TEST(TextEditorOptions, MarksUnderlineSetsTheAllowance)
{
    TEditorGuard editor(true);
    editor->Marks()->Underline()->SetVisible(true);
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

// Rows' parser states, for comparing two parses of one text.
std::vector<uint32_t> StatesOf(const TEditorScreenStrings& Rows)
{
    std::vector<uint32_t> states;
    for (int r = 0; r < Rows.Count(); ++r) {
        const TRowAttributeData d = Rows.RowAttributeData(r);
        states.push_back(TRowAttributeStringList::PackState1(d));
        states.push_back(TRowAttributeStringList::PackState2(d));
    }
    return states;
}

TEST(TextEditorFountains, AFreedFountainLeavesTheViewsStates)
{
    TEditorGuard editor;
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
    EXPECT_EQ(editor->ScreenStrings().RowAttributeData(1).BracketIndex, 0);
    EXPECT_EQ(fountain->Notifier()->HandlerCount(), 1);
    editor->SetFountain(fountain);
    EXPECT_EQ(fountain->Notifier()->HandlerCount(), 1);
    delete fountain;
    EXPECT_EQ(editor->Fountain(), nullptr);
    EXPECT_EQ(StatesOf(editor->ScreenStrings()), StatesOf(reference->ScreenStrings()));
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
    auto* b = CreateTextEditor<TTextEditor>(nullptr);
    b->Lines()->Add("first");
    a->ShareScreenStrings(b);
    TEditorStrings* lines = a->Lines();
    b->Lines()->Add("second");
    EXPECT_EQ(a->Lines()->Text(), "first\r\nsecond\r\n");
    a->Undo();
    EXPECT_EQ(b->Lines()->Text(), "first\r\n");
    delete b;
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
    const std::function<void()> cases[] = {
        [&] { a->ShareScreenStrings(a.Editor); },
        [&] { a->ShareScreenStrings(b.Editor); },
        [&] { b->ShareScreenStrings(a.Editor); },
    };
    for (const auto& share : cases) {
        share();
        a->Lines()->Add("more");
        EXPECT_EQ(b->ScreenStrings().EditorCount(), 2);
    }
    EXPECT_EQ(b->Lines()->Text(), "text\r\nmore\r\nmore\r\nmore\r\n");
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
    a->ShareScreenStrings(small.Editor);
    EXPECT_EQ(a->Selection().State, 0);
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
    EXPECT_EQ(changes, 2);
    editor->SetModified(false);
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
    EXPECT_EQ(editor->ScreenStrings().Count(), 1);
    editor->Loaded();
    EXPECT_EQ(editor->ScreenStrings().Count(), 3);
    EXPECT_FALSE(editor->Modified());
}

TEST(TextEditorWindow, NoRedrawOnResizeInTheClass)
{
    TEditorGuard editor(true);
    editor->HandleNeeded();
    const DWORD style = GetClassLongA(editor->Handle(), GCL_STYLE);
    EXPECT_EQ(style & (CS_HREDRAW | CS_VREDRAW), 0u);
}

} // namespace
