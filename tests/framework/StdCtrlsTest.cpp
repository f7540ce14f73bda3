/*
 * Drives edits, check boxes, radio buttons, labels and push buttons as real windows on a host form
 * and compares the control objects with what their windows report. Keys, clicks and characters go
 * to the window handles, and posted ones are pumped through the message queue before a result is
 * read. The fixture fetches the form before each of its tests and deletes the controls on it
 * afterwards, so the next test finds it empty. The bitmap button is judged from a captured
 * picture, in which the pixels of each colour are counted.
 */
#include "framework/Forms.h"
#include "framework/StdCtrls.h"

#include "WindowHarness.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// The second byte, 0x5C, is also the code of a backslash, so the character shows whether text is
// handled by character or byte by byte.
const std::string kCaptionHyo = "\x95\x5C"; // 表

struct StdCtrlsWindow : testing::Test
{
    void SetUp() override { form = harness::HostForm(); }
    void TearDown() override
    {
        // Deleting a control takes it off the form, so the count is read anew each time and the
        // loop ends. This also frees controls that have a parent but no owner.
        while (form->ControlCount() > 0)
            delete form->Controls(form->ControlCount() - 1);
        // The result is kept by the form and would outlast the buttons that set it.
        form->SetModalResult(mrNone);
        harness::Pump();
    }
    // The form becomes both owner and parent. The caption comes last, and an empty one is not set
    // at all, so the control keeps the text it starts with.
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
    static TWinControl* FocusedControl() { return TWinControl::FindControl(GetFocus()); }
    // Posts instead of sending, so that the message passes through the loop, where keys such as
    // Alt+letter can be handled before the control gets them.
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
        // 0 stands for a caption without an accelerator.
        char accel;
    };
    // A doubled ampersand is a literal one: in "&&&x" the first two make a pair and the third
    // marks x. With several marks the last wins, so "&a&b" gives b. In "\x83\x26&b" the lead byte
    // 0x83 takes 0x26, the code of an ampersand, along with it; read alone, that byte would pair
    // up with the next ampersand and leave no accelerator.
    const Case cases[] = {
        {"&Replace with:", 'R'}, {"Replace &All", 'A'}, {"a&&b", 0}, {"&&&x", 'x'},
        {"\x8C\x9F\x8D\xF5\x95\xB6\x8E\x9A\x97\xF1:", 0}, {"\x83\x26&b", 'b'}, {"x&", 0}, {"&a&b", 'b'},  // 検索文字列:
    };
    for (const Case& c : cases)
        EXPECT_EQ(CaptionAccelChar(c.caption), c.accel) << c.caption;
    EXPECT_TRUE(IsAccel('r', "&Replace"));
    // The letter occurs in the caption but is not the marked one.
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
    // Puts the caret behind "abc", so the typed text is appended.
    edit->SetSelStart(3);
    harness::TypeBytes(edit->Handle(), "d" + kCaptionHyo);
    EXPECT_EQ(edit->Text(), "abcd" + kCaptionHyo);
    // One change from SetText, one from "d" and at least one from the double-byte character, which
    // may be reported once or twice.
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
    // The password character alters what is displayed, not the text that is returned.
    EXPECT_EQ(edit->Text(), "123");
    // Without an owner it is freed in TearDown, as a child of the form.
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
    // The checked button is the tab stop of its group, so Tab enters the group at the current
    // choice.
    EXPECT_TRUE(one->TabStop());
    EXPECT_FALSE(two->TabStop());
    Post(two, BM_CLICK, 0);
    EXPECT_TRUE(two->Checked());
    EXPECT_FALSE(one->Checked());
    // The window must agree with the object, since the button was unchecked by a click on its
    // neighbour.
    EXPECT_EQ(SendMessageA(one->Handle(), BM_GETCHECK, 0, 0), BST_UNCHECKED);
    EXPECT_TRUE(two->TabStop());
    EXPECT_FALSE(one->TabStop());
}

TEST_F(StdCtrlsWindow, TabMovesTheFocusInTabOrder)
{
    auto* first = Add<TEdit>(10, 10);
    // Takes no focus itself, so Tab passes from the first edit straight to the second.
    auto* label = Add<TLabel>(10, 40, "&Name:");
    auto* second = Add<TEdit>(100, 40);
    auto* group = Add<TGroupBox>(10, 70);
    // Built by hand because Add would make the form its parent, and it has to lie inside the group
    // box.
    auto* check = new TCheckBox(group);
    check->SetBounds(8, 20, 100, 18);
    check->SetParent(group);
    check->SetCaption("&Option");
    auto* button = Add<TButton>(10, 200, "Go");
    label->SetFocusControl(second);
    // No width was set; the label sized itself to its caption.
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
    {
        // The braces limit how long Shift is held. The Tab after the block must go forwards again.
        harness::HeldKeys shift{VK_SHIFT};
        harness::PressKey(first->Handle(), VK_TAB);
        EXPECT_EQ(FocusedControl(), button);
    }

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
    // The accelerator reaches a control inside the group box although the focus was outside it,
    // and moves the focus there too.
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
    // Clicking a button that has a modal result hands that result to the form.
    EXPECT_EQ(form->ModalResult(), mrOk);
    harness::PressKey(edit->Handle(), VK_ESCAPE);
    EXPECT_EQ(cancels, 1);
    EXPECT_EQ(form->ModalResult(), mrCancel);
    // Enter on a focused button clicks that button.
    other->SetFocus();
    harness::PressKey(other->Handle(), VK_RETURN);
    EXPECT_EQ(others, 1);
    // The focused button takes Enter before the default button, whose count stays at 1.
    EXPECT_EQ(ok, 1);
    // A disabled default button ignores Enter.
    okButton->SetEnabled(false);
    edit->SetFocus();
    harness::PressKey(edit->Handle(), VK_RETURN);
    EXPECT_EQ(ok, 1);
}

namespace {

constexpr TColor kFuchsia = 0xFF00FF;

// A 16 x 16 glyph: a red square with a blue dot on a fuchsia ground (the transparent colour,
// taken from the bottom-left pixel).
void PaintGlyph(TBitmap* Glyph)
{
    Glyph->SetSize(16, 16);
    TCanvas* c = Glyph->Canvas();
    c->Brush()->SetColor(kFuchsia);
    c->FillRect(Rect(0, 0, 16, 16));
    c->Brush()->SetColor(clRed);
    // Rect leaves out its right and bottom edge, so the square covers 3 to 12 each way, 100
    // pixels. The 2 x 2 dot then takes 4 of them and leaves 96 red.
    c->FillRect(Rect(3, 3, 13, 13));
    c->Brush()->SetColor(clBlue);
    c->FillRect(Rect(7, 7, 9, 9));
}

// The columns are those of the picture, both ends included, and -1 means that nothing was found.
struct Ink
{
    int glyphLeft = -1, glyphRight = -1, red = 0, blue = 0, fuchsia = 0;
    int textLeft = -1, textRight = -1, text = 0;
};

// What a button painted inside its frame: the glyph's colours and the dark caption pixels.
Ink InkOf(const TBitmap& Bitmap, const RECT& Button)
{
    Ink ink;
    // Leaves out 4 pixels on each side, so that dark frame lines are not taken for caption text.
    for (int y = Button.top + 4; y < Button.bottom - 4; ++y)
        for (int x = Button.left + 4; x < Button.right - 4; ++x) {
            TColor c = Bitmap.Pixel(x, y);
            if (c == clRed || c == clBlue) {
                (c == clRed ? ink.red : ink.blue)++;
                // Every row starts again at the left, so the smallest column has to be compared
                // across the rows.
                if (ink.glyphLeft < 0 || x < ink.glyphLeft)
                    ink.glyphLeft = x;
                ink.glyphRight = std::max(ink.glyphRight, x);
            } else if (c == kFuchsia) {
                ++ink.fuchsia;
            } else if ((c & 0xFF) < 0x60 && ((c >> 8) & 0xFF) < 0x60 && ((c >> 16) & 0xFF) < 0x60) {
                // All three channels must be below 0x60; lighter pixels at the smoothed edges of
                // letters are not counted.
                ++ink.text;
                if (ink.textLeft < 0 || x < ink.textLeft)
                    ink.textLeft = x;
                ink.textRight = std::max(ink.textRight, x);
            }
        }
    return ink;
}

} // namespace

TEST_F(StdCtrlsWindow, BitBtnDrawsItsGlyphLeftOfABoldCaption)
{
    auto* bold = Add<TBitBtn>(10, 10, "Break it !");
    bold->SetBounds(10, 10, 120, 30);
    bold->Font()->SetStyle(fsBold);
    PaintGlyph(bold->Glyph());
    auto* plain = Add<TBitBtn>(10, 60, "Break it !");
    plain->SetBounds(10, 60, 120, 30);
    PaintGlyph(plain->Glyph());
    auto* bare = Add<TBitBtn>(10, 110, "Break it !");
    bare->SetBounds(10, 110, 120, 30);
    EXPECT_EQ(GetWindowLongA(bold->Handle(), GWL_STYLE) & BS_TYPEMASK, BS_OWNERDRAW);
    // Lets the buttons paint before the picture is taken.
    harness::Pump();

    auto picture = harness::CaptureClient(form->Handle());
    harness::SavePng(*picture, "bitbtn.png");
    Ink b = InkOf(*picture, bold->BoundsRect());
    Ink p = InkOf(*picture, plain->BoundsRect());
    Ink n = InkOf(*picture, bare->BoundsRect());
    EXPECT_EQ(b.red, 100 - 4);
    EXPECT_EQ(b.blue, 4);
    EXPECT_EQ(b.fuchsia, 0); // the ground stays transparent
    // The square spans columns 3 to 12 of the bitmap, and 12 - 3 is 9. A stretched glyph would
    // give another number.
    EXPECT_EQ(b.glyphRight - b.glyphLeft, 9);
    ASSERT_GT(b.text, 0);
    // Glyph (the square ends 3 pixels before the bitmap), 4 pixels of spacing, caption.
    int glyphEnd = b.glyphRight + 1 + 3;
    // The gap is at least the 4 pixels of spacing. Up to 2 more are allowed for the blank column a
    // letter may have on its left.
    EXPECT_GE(b.textLeft - glyphEnd, 4);
    EXPECT_LE(b.textLeft - glyphEnd, 6);
    // Glyph and caption centred together.
    int left = b.glyphLeft - bold->Left(), right = bold->Left() + bold->Width() - 1 - b.textRight;
    // The left side is measured to the red square, which begins 3 pixels inside the bitmap, hence
    // the tolerance.
    EXPECT_NEAR(left, right, 3);
    // Bold ink is wider than the same caption in the plain font.
    EXPECT_GT(b.textRight - b.textLeft, p.textRight - p.textLeft);
    // Without a glyph the caption alone is centred.
    EXPECT_EQ(n.red, 0);
    EXPECT_NEAR(n.textLeft - bare->Left(), bare->Left() + bare->Width() - 1 - n.textRight, 3);

    int clicks = 0;
    bold->SetOnClick([&](TObject*) { ++clicks; });
    harness::Click(bold->Handle(), 20, 15);
    EXPECT_EQ(clicks, 1);
    // The default frame is drawn, not asked of the system button.
    bold->SetDefault(true);
    // BS_DEFPUSHBUTTON uses the same type bits as BS_OWNERDRAW, so setting it would end the
    // button's own drawing.
    EXPECT_EQ(GetWindowLongA(bold->Handle(), GWL_STYLE) & BS_TYPEMASK, BS_OWNERDRAW);
}
