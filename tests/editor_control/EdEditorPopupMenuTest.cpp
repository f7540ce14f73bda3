// The editor's context menu on a shown editor: opened by WM_CONTEXTMENU at the mouse or, from
// the keyboard, at the caret; a host's items reach the menu's operations through the menu's
// own command path (WM_COMMAND to the menu's window).
#include "editor/control/EdEditor.h"

#include "framework/Clipbrd.h"
#include "framework/Forms.h"

#include "ShownEditor.h"
#include "WindowHarness.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Counts the mark operations that reach the editor: a descendant may take more marks than
// the rows hold, so a menu item must not pass it a number that is none.
class TMarkCountingEditor : public TTextEditor
{
public:
    using TTextEditor::TTextEditor;
    // The three overrides add to one counter before they forward, so a call is counted even when
    // the base class then changes nothing.
    void PutRowMark(int Row, int Mark) override
    {
        ++Calls;
        TTextEditor::PutRowMark(Row, Mark);
    }
    void DeleteRowMark(int Row, int Mark) override
    {
        ++Calls;
        TTextEditor::DeleteRowMark(Row, Mark);
    }
    void GotoRowMark(int Mark) override
    {
        ++Calls;
        TTextEditor::GotoRowMark(Mark);
    }
    // Nothing in the class resets this; a test that reuses the editor zeroes it before the clicks
    // it wants to count.
    int Calls = 0;
};

// Where a shown popup menu window stood, and whether one came at all.
struct TOpenedMenu
{
    bool Opened = false;
    // Screen coordinates, meaningful only when Opened is true, so the tests assert Opened before
    // they compare corners.
    RECT Rect{};
};

// Open is the action that should bring up the menu; its outcome and the window's rectangle come
// back together, so a test can check both.
TOpenedMenu OpenAndEnd(const std::function<void()>& Open)
{
    TOpenedMenu result;
    result.Opened = harness::OpensMenu(Open, &result.Rect);
    return result;
}

// Each test gets its own shown and focused editor. The fixture deletes E itself, as it is created
// with a null owner, while Menu is only borrowed from the editor and must not be used after E is
// gone.
class EditorPopupMenu : public testing::Test
{
public:
    void SetUp() override
    {
        E = CreateTextEditor<TMarkCountingEditor>(nullptr);
        E->SetParent(harness::HostForm());
        E->SetBounds(0, 0, 360, 240);
        // A copy of the handle, taken once the parent and bounds are set; it would go stale if a
        // test made the editor recreate its window.
        W = E->Handle();
        E->SetFocus();
        harness::Pump();
        // The cast gives null both for no menu and for a menu of another type. The fatal assertion
        // then skips the test body, but TearDown still runs and deletes the editor.
        Menu = dynamic_cast<TEditorPopupMenu*>(E->PopupMenu());
        ASSERT_NE(Menu, nullptr);
    }
    void TearDown() override
    {
        delete E;
        harness::Pump();
    }

    // A host's item whose click is one of the menu's operations.
    TMenuItem* AddItem(const std::string& Caption, void (TEditorPopupMenu::*Operation)(TObject*), intptr_t Tag = 0)
    {
        auto* item = new TMenuItem(Menu);
        item->SetCaption(Caption);
        item->SetTag(Tag);
        TEditorPopupMenu* menu = Menu;
        // The clicked item is handed on as Sender, which is how one mark operation can serve items
        // that differ only in their Tag.
        item->SetOnClick([menu, Operation](TObject* Sender) { (menu->*Operation)(Sender); });
        Menu->Items()->Add(item);
        return item;
    }
    // The item chosen as the menu loop would report it.
    void Choose(TMenuItem* Item)
    {
        // The low word carries the item's command number and the high word 0 says that a menu sent
        // it. The menu need not be open, and SendMessage returns only after the click has been
        // handled.
        SendMessageA(Menu->Window(), WM_COMMAND, MAKEWPARAM(Item->Command(), 0), 0);
        harness::Pump();
    }
    // Rows and columns count from 0 and the end column is not included: 0, 2, 0, 5 on "0123456789"
    // selects "234".
    void Select(int Row1, int Col1, int Row2, int Col2) { SelectRange(E, Row1, Col1, Row2, Col2); }
    std::string Text() const { return E->Lines()->Text(); }
    // One bit for each mark, so mark 3 alone reads as 1 << 3 = 8, and 16 bits have room for marks
    // 0 to 15.
    uint16_t Marks(int Row) const { return E->ScreenStrings().RowMarks(Row); }

    TMarkCountingEditor* E = nullptr;
    TEditorPopupMenu* Menu = nullptr;
    HWND W = nullptr;
};

TEST_F(EditorPopupMenu, OpensAtTheMouseOrFromTheKeyboardAtTheCaret)
{
    // The system gives the menu no items, and a menu without items does not open.
    EXPECT_EQ(Menu->Items()->Count(), 0);
    POINT mouse{40, 30};
    // WM_CONTEXTMENU carries screen coordinates, so the client point is converted before it is
    // packed.
    ClientToScreen(W, &mouse);
    EXPECT_FALSE(OpenAndEnd([&] {
                     SendMessageA(W, WM_CONTEXTMENU, WPARAM(W), MAKELPARAM(mouse.x, mouse.y));
                 }).Opened);

    AddItem("&Undo", &TEditorPopupMenu::UndoItemClick);
    TOpenedMenu atMouse = OpenAndEnd([&] {
        SendMessageA(W, WM_CONTEXTMENU, WPARAM(W), MAKELPARAM(mouse.x, mouse.y));
    });
    ASSERT_TRUE(atMouse.Opened);
    EXPECT_EQ(atMouse.Rect.left, mouse.x);
    EXPECT_EQ(atMouse.Rect.top, mouse.y);

    // Shift+F10 or the menu key: the point is -1, -1 and the menu opens at the caret.
    E->Lines()->SetText("0123456789\r\nabcdefghij\r\n");
    E->SetCaret(1, 5);
    POINT caret = E->CaretPoint();
    ClientToScreen(W, &caret);
    // Both 16-bit halves become 0xFFFF, which reads as -1 when taken as signed.
    TOpenedMenu atCaret = OpenAndEnd([&] { SendMessageA(W, WM_CONTEXTMENU, WPARAM(W), MAKELPARAM(-1, -1)); });
    ASSERT_TRUE(atCaret.Opened);
    EXPECT_EQ(atCaret.Rect.left, caret.x);
    EXPECT_EQ(atCaret.Rect.top, caret.y);
    // Without two distinct points, a menu that wrongly opened at the earlier mouse position would
    // pass the caret checks.
    EXPECT_NE(caret.x, mouse.x);
    // The menu key: the same request, at the caret.
    TOpenedMenu byKey = OpenAndEnd([&] { harness::PressKey(W, VK_APPS); });
    ASSERT_TRUE(byKey.Opened);
    EXPECT_EQ(byKey.Rect.left, caret.x);
    EXPECT_EQ(byKey.Rect.top, caret.y);

    // A release of the right button asks for it through the system.
    POINT client{60, 50};
    // Button messages carry client coordinates, so this point is not converted. Default window
    // processing of WM_RBUTTONUP is what sends WM_CONTEXTMENU.
    TOpenedMenu byButton = OpenAndEnd([&] {
        SendMessageA(W, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(client.x, client.y));
        SendMessageA(W, WM_RBUTTONUP, 0, MAKELPARAM(client.x, client.y));
    });
    EXPECT_TRUE(byButton.Opened);
}

TEST_F(EditorPopupMenu, EachOperationActsThroughItsItem)
{
    TMenuItem* mark3 = AddItem("Mark 3", &TEditorPopupMenu::MarkItemClick, 3);
    TMenuItem* goto3 = AddItem("Go to 3", &TEditorPopupMenu::GotoMarkItemClick, 3);
    TMenuItem* undo = AddItem("Undo", &TEditorPopupMenu::UndoItemClick);
    TMenuItem* redo = AddItem("Redo", &TEditorPopupMenu::RedoItemClick);
    TMenuItem* cut = AddItem("Cut", &TEditorPopupMenu::CutItemClick);
    TMenuItem* copy = AddItem("Copy", &TEditorPopupMenu::CopyItemClick);
    TMenuItem* paste = AddItem("Paste", &TEditorPopupMenu::PasteItemClick);
    TMenuItem* boxPaste = AddItem("Box paste", &TEditorPopupMenu::BoxPasteItemClick);
    TMenuItem* del = AddItem("Delete", &TEditorPopupMenu::DeleteItemClick);
    TMenuItem* all = AddItem("Select all", &TEditorPopupMenu::SelectAllItemClick);
    TMenuItem* box = AddItem("Box", &TEditorPopupMenu::BoxModeItemClick);
    // The menu has to be told which item shows the mode; the last case relies on this when it
    // reads the item's check mark.
    Menu->SetBoxModeItem(box);

    // Three rows with no line break at the end, so row 2, column 4 is the very end of the text.
    const std::string text = "0123456789\r\nabcdefghij\r\nlast";
    struct Case
    {
        const char* Name;
        std::function<void(EditorPopupMenu&)> Act;
        std::string Text;
        std::string Clipboard; // what the clipboard holds afterwards
    };
    const Case cases[] = {
        {"the mark item puts its mark on the caret row and takes it away on the second click",
         [&](EditorPopupMenu& T) {
             T.E->SetCaret(1, 2);
             T.Choose(mark3);
             EXPECT_EQ(T.Marks(1), 1u << 3);
             T.Choose(mark3);
             EXPECT_EQ(T.Marks(1), 0u);
         },
         text, "held"},
        {"the go-to item goes to the mark",
         [&](EditorPopupMenu& T) {
             T.E->SetCaret(2, 1);
             T.Choose(mark3);
             // The caret leaves the marked row first, otherwise the jump to row 2 could not be
             // told from no jump.
             T.E->SetCaret(0, 4);
             T.Choose(goto3);
             EXPECT_EQ(T.E->CaretRow(), 2);
         },
         text, "held"},
        {"undo takes a typed character back, redo puts it again",
         [&](EditorPopupMenu& T) {
             T.E->SetCaret(0, 0);
             harness::TypeBytes(T.W, "X");
             // A failure here leaves only this lambda; the loop's comparisons after Act still run.
             ASSERT_EQ(T.Text(), "X" + text);
             T.Choose(undo);
             EXPECT_EQ(T.Text(), text);
             T.Choose(redo);
         },
         "X" + text, "held"},
        {"cut", [&](EditorPopupMenu& T) { T.Select(0, 2, 0, 5); T.Choose(cut); },
         "0156789\r\nabcdefghij\r\nlast", "234"},
        {"copy", [&](EditorPopupMenu& T) { T.Select(1, 1, 1, 3); T.Choose(copy); }, text, "bc"},
        {"paste",
         [&](EditorPopupMenu& T) {
             T.E->SetCaret(2, 4);
             T.Choose(paste);
         },
         text + "held", "held"},
        {"box paste of plain text",
         [&](EditorPopupMenu& T) {
             // Replaces the loop's "held". Each line goes into its own row at column 1: "AB" after
             // the 0 of row 0 and "CD" after the a of row 1.
             Clipboard()->SetAsText("AB\r\nCD");
             T.E->SetCaret(0, 1);
             T.Choose(boxPaste);
         },
         "0AB123456789\r\naCDbcdefghij\r\nlast", "AB\r\nCD"},
        {"delete", [&](EditorPopupMenu& T) { T.Select(1, 0, 2, 0); T.Choose(del); }, "0123456789\r\nlast", "held"},
        {"select all",
         [&](EditorPopupMenu& T) {
             T.Choose(all);
             EXPECT_EQ(T.E->SelText(), text);
         },
         text, "held"},
        {"the box-mode item checks itself and sets the mode, and back",
         [&](EditorPopupMenu& T) {
             T.Choose(box);
             EXPECT_TRUE(box->Checked());
             EXPECT_TRUE(T.E->BoxMode());
             T.Choose(box);
             EXPECT_FALSE(box->Checked());
             EXPECT_FALSE(T.E->BoxMode());
         },
         text, "held"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        E->Lines()->SetText(text);
        // Empties the undo history after the text is set, so the undo case can take back only the
        // character it typed.
        SendMessageA(W, EM_EMPTYUNDOBUFFER, 0, 0);
        E->ClearSelection();
        E->SetBoxMode(false);
        // A known value: cases that expect "held" afterwards show that they left the clipboard
        // alone, and the paste case uses it as input.
        Clipboard()->SetAsText("held");
        c.Act(*this);
        EXPECT_EQ(Text(), c.Text);
        EXPECT_EQ(harness::ClipboardText(), c.Clipboard);
    }
}

TEST_F(EditorPopupMenu, MarkItemsWhoseTagIsNoMarkDoNothing)
{
    E->Lines()->SetText("0123456789\r\nabcdefghij\r\nlast");
    E->SetCaret(1, 2);
    // 16 is the first number past the 16 mark bits and -1 lies below them. 32 matters because a
    // shift count cut to five bits would turn it into mark 0.
    for (intptr_t tag : {intptr_t(20), intptr_t(-1), intptr_t(16), intptr_t(32)}) {
        SCOPED_TRACE(tag);
        TMenuItem* mark = AddItem("Mark", &TEditorPopupMenu::MarkItemClick, tag);
        TMenuItem* go = AddItem("Go", &TEditorPopupMenu::GotoMarkItemClick, tag);
        E->Calls = 0;
        Choose(mark);
        Choose(go);
        EXPECT_EQ(E->Calls, 0);
        // The counter sees only calls through the three overrides, so the rows and the caret are
        // checked as well.
        for (int row = 0; row < 3; ++row)
            EXPECT_EQ(Marks(row), 0u);
        EXPECT_EQ(E->CaretRow(), 1);
        EXPECT_EQ(E->CaretColumn(), 2);
    }
}

} // namespace
