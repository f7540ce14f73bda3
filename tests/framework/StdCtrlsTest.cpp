#include "framework/Forms.h"
#include "framework/StdCtrls.h"

#include "WindowHarness.h"

#include <gtest/gtest.h>

namespace {

const std::string kHyo = "\x95\x5C"; // 表

struct StdCtrlsWindow : testing::Test
{
    void SetUp() override { form = harness::HostForm(); }
    void TearDown() override
    {
        SetShift(false);
        while (form->ControlCount() > 0)
            delete form->Controls(form->ControlCount() - 1);
        form->SetModalResult(mrNone);
        harness::Pump();
    }
    template <class C>
    C* Add(int left, int top, const std::string& caption = "")
    {
        auto* c = new C(form);
        c->SetLeft(left);
        c->SetTop(top);
        c->SetParent(form);
        if (!caption.empty())
            c->SetText(caption);
        return c;
    }
    static void SetShift(bool down)
    {
        BYTE keys[256];
        GetKeyboardState(keys);
        keys[VK_SHIFT] = down ? 0x80 : 0;
        SetKeyboardState(keys);
    }
    static TWinControl* FocusedControl() { return TWinControl::FindControl(GetFocus()); }
    void Post(TWinControl* c, UINT msg, WPARAM wparam)
    {
        PostMessageA(c->Handle(), msg, wparam, 1);
        harness::Pump();
    }
    TForm* form = nullptr;
};

} // namespace

TEST(StdCtrls, AccelChar)
{
    struct Case
    {
        std::string caption;
        char accel;
    };
    const Case cases[] = {
        {"&Replace with:", 'R'}, {"Replace &All", 'A'}, {"a&&b", 0}, {"&&&x", 'x'},
        {"\x8C\x9F\x8D\xF5\x95\xB6\x8E\x9A\x97\xF1:", 0}, {"\x83\x26&b", 'b'}, {"x&", 0}, {"&a&b", 'b'},  // 検索文字列:
    };
    for (const Case& c : cases)
        EXPECT_EQ(AccelCharOf(c.caption), c.accel) << c.caption;
    EXPECT_TRUE(IsAccel('r', "&Replace"));
    EXPECT_FALSE(IsAccel('e', "&Replace"));
}

TEST_F(StdCtrlsWindow, EditTextSelectionLimitAndPassword)
{
    auto* edit = Add<TEdit>(10, 10);
    int changes = 0;
    edit->SetOnChange([&](TObject*) { ++changes; });
    edit->SetText("abc");
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(edit->Text(), "abc");
    edit->SetFocus();
    edit->SetSelStart(3);
    harness::TypeBytes(edit->Handle(), "d" + kHyo);
    EXPECT_EQ(edit->Text(), "abcd" + kHyo);
    EXPECT_GE(changes, 3);
    edit->SetText("abcde");
    edit->SelectAll();
    EXPECT_EQ(edit->SelStart(), 0);
    EXPECT_EQ(edit->SelLength(), 5);
    edit->SetSelStart(1);
    edit->SetSelLength(2);
    EXPECT_EQ(edit->SelText(), "bc");

    edit->SetText("");
    edit->SetMaxLength(3);
    harness::TypeBytes(edit->Handle(), "12345");
    EXPECT_EQ(edit->Text(), "123");

    edit->SetPasswordChar('*');
    EXPECT_EQ(SendMessageA(edit->Handle(), EM_GETPASSWORDCHAR, 0, 0), '*');
    EXPECT_EQ(edit->Text(), "123");
    auto* hidden = new TEdit(nullptr);
    hidden->SetPasswordChar('#');
    hidden->SetText("pw");
    hidden->SetParent(form); // created with the style and the character
    EXPECT_TRUE(GetWindowLongA(hidden->Handle(), GWL_STYLE) & ES_PASSWORD);
    EXPECT_EQ(SendMessageA(hidden->Handle(), EM_GETPASSWORDCHAR, 0, 0), '#');
    EXPECT_EQ(hidden->Text(), "pw");
}

TEST_F(StdCtrlsWindow, CheckBoxesAndRadioButtons)
{
    auto* check = Add<TCheckBox>(10, 10, "&Check");
    auto* one = Add<TRadioButton>(10, 40, "One");
    auto* two = Add<TRadioButton>(10, 60, "Two");
    int clicks = 0;
    check->SetOnClick([&](TObject*) { ++clicks; });
    Post(check, BM_CLICK, 0);
    EXPECT_TRUE(check->Checked());
    EXPECT_EQ(SendMessageA(check->Handle(), BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_EQ(clicks, 1);
    Post(check, BM_CLICK, 0);
    EXPECT_FALSE(check->Checked());

    one->SetChecked(true);
    EXPECT_TRUE(one->TabStop());
    EXPECT_FALSE(two->TabStop());
    Post(two, BM_CLICK, 0);
    EXPECT_TRUE(two->Checked());
    EXPECT_FALSE(one->Checked());
    EXPECT_EQ(SendMessageA(one->Handle(), BM_GETCHECK, 0, 0), BST_UNCHECKED);
    EXPECT_TRUE(two->TabStop());
    EXPECT_FALSE(one->TabStop());
}

TEST_F(StdCtrlsWindow, TabMovesTheFocusInTabOrder)
{
    auto* first = Add<TEdit>(10, 10);
    auto* label = Add<TLabel>(10, 40, "&Name:");
    auto* second = Add<TEdit>(100, 40);
    auto* group = Add<TGroupBox>(10, 70);
    auto* check = new TCheckBox(group);
    check->SetBounds(8, 20, 100, 18);
    check->SetParent(group);
    check->SetCaption("&Option");
    auto* button = Add<TButton>(10, 200, "Go");
    label->SetFocusControl(second);
    EXPECT_GT(label->Width(), 0);

    first->SetFocus();
    harness::PressKey(first->Handle(), VK_TAB);
    EXPECT_EQ(FocusedControl(), second);
    harness::PressKey(second->Handle(), VK_TAB);
    EXPECT_EQ(FocusedControl(), check); // into the group box
    harness::PressKey(check->Handle(), VK_TAB);
    EXPECT_EQ(FocusedControl(), button);
    harness::PressKey(button->Handle(), VK_TAB);
    EXPECT_EQ(FocusedControl(), first); // wrapped around
    SetShift(true);
    harness::PressKey(first->Handle(), VK_TAB);
    EXPECT_EQ(FocusedControl(), button);
    SetShift(false);

    // A new tab order changes the way.
    button->SetTabOrder(0);
    EXPECT_EQ(button->TabOrder(), 0);
    button->SetFocus();
    harness::PressKey(button->Handle(), VK_TAB);
    EXPECT_EQ(FocusedControl(), first);

    // Alt+letter: a label focuses its control, a check box toggles.
    Post(first, WM_SYSCHAR, 'n');
    EXPECT_EQ(FocusedControl(), second);
    Post(second, WM_SYSCHAR, 'o');
    EXPECT_TRUE(check->Checked());
    EXPECT_EQ(FocusedControl(), check);
}

TEST_F(StdCtrlsWindow, EnterAndEscapeGoToTheDefaultAndCancelButtons)
{
    auto* edit = Add<TEdit>(10, 10);
    auto* okButton = Add<TButton>(10, 40, "OK");
    auto* other = Add<TButton>(100, 40, "Other");
    auto* cancelButton = Add<TButton>(190, 40, "Cancel");
    okButton->SetDefault(true);
    okButton->SetModalResult(mrOk);
    cancelButton->SetCancel(true);
    cancelButton->SetModalResult(mrCancel);
    int ok = 0, others = 0, cancels = 0;
    okButton->SetOnClick([&](TObject*) { ++ok; });
    other->SetOnClick([&](TObject*) { ++others; });
    cancelButton->SetOnClick([&](TObject*) { ++cancels; });

    edit->SetFocus();
    harness::PressKey(edit->Handle(), VK_RETURN);
    EXPECT_EQ(ok, 1);
    EXPECT_EQ(form->ModalResult(), mrOk);
    harness::PressKey(edit->Handle(), VK_ESCAPE);
    EXPECT_EQ(cancels, 1);
    EXPECT_EQ(form->ModalResult(), mrCancel);
    // Enter on a focused button clicks that button.
    other->SetFocus();
    harness::PressKey(other->Handle(), VK_RETURN);
    EXPECT_EQ(others, 1);
    EXPECT_EQ(ok, 1);
    // A disabled default button ignores Enter.
    okButton->SetEnabled(false);
    edit->SetFocus();
    harness::PressKey(edit->Handle(), VK_RETURN);
    EXPECT_EQ(ok, 1);
}
