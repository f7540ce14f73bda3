/*
 * Checks the find dialog from two sides. The first test builds a form directly and compares its
 * layout, captions and default states, then switches it to the find-only layout. The second runs
 * ShowFindDialog twice; that call does not return until the dialog closes, so input comes from
 * actions posted beforehand. Both of its runs share the global FindForm, which must be null at the
 * start and null again after the delete.
 */
#include "compare/FindReplace.h"

#include "framework/Messages.h"

#include "WindowHarness.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Takes a size, not the far edges: a RECT of 88,14,278,35 matches 88,14,190,21, because right
// minus left is the width.
bool SameRect(const RECT& r, int left, int top, int width, int height)
{
    return r.left == left && r.top == top && r.right - r.left == width && r.bottom - r.top == height;
}

#define EXPECT_BOUNDS(control, l, t, w, h)                                                          \
    EXPECT_TRUE(SameRect((control)->BoundsRect(), l, t, w, h))                                       \
        << #control << " at " << (control)->Left() << "," << (control)->Top() << " "               \
        << (control)->Width() << "x" << (control)->Height()

// The window's own rectangle in its parent's client coordinates.
RECT WindowRect(TWinControl* control)
{
    RECT r;
    GetWindowRect(control->Handle(), &r);
    // GetWindowRect answers in screen coordinates; the count of 2 makes the call convert both
    // corners of the rectangle.
    MapWindowPoints(HWND_DESKTOP, GetParent(control->Handle()), reinterpret_cast<POINT*>(&r), 2);
    return r;
}

} // namespace

TEST(FindForm, LayoutCaptionsAndButtons)
{
    TFindForm* form = CreateForm<TFindForm>(Application);
    // Captions are compared as code page 932 bytes, two for each kanji here: 8C 9F, then 8D F5.
    EXPECT_EQ(form->Caption(), "\x8C\x9F\x8D\xF5");  // 検索
    EXPECT_EQ(form->BorderStyle(), bsDialog);
    EXPECT_EQ(form->Width(), 304);
    EXPECT_EQ(form->Height(), 231);
    EXPECT_BOUNDS(form->FindEdit(), 88, 14, 190, 21);
    EXPECT_BOUNDS(form->ReplaceEdit(), 88, 41, 190, 21);
    EXPECT_EQ(form->FindLabel()->Left(), 15);
    EXPECT_EQ(form->FindLabel()->Top(), 17);
    EXPECT_EQ(form->FindLabel()->Caption(), "\x8C\x9F\x8D\xF5\x95\xB6\x8E\x9A\x97\xF1:");  // 検索文字列:
    EXPECT_EQ(form->FindLabel()->FocusControl(), form->FindEdit());
    EXPECT_EQ(form->ReplaceLabel()->Left(), 15);
    EXPECT_EQ(form->ReplaceLabel()->Top(), 44);
    EXPECT_EQ(form->ReplaceLabel()->Caption(), "&Replace with:");
    EXPECT_EQ(form->ReplaceLabel()->FocusControl(), form->ReplaceEdit());
    EXPECT_BOUNDS(form->OptionsGroup(), 15, 72, 148, 84);
    EXPECT_EQ(form->OptionsGroup()->Caption(), "Options");
    // Positions inside a group count from the group's own corner, so this box stands 15 + 12 = 27
    // from the form's left.
    EXPECT_BOUNDS(form->CaseSensitiveCheck(), 12, 19, 120, 18);
    EXPECT_BOUNDS(form->WholeWordCheck(), 12, 39, 120, 18);
    EXPECT_BOUNDS(form->PromptCheck(), 12, 59, 120, 18);
    EXPECT_EQ(form->CaseSensitiveCheck()->Caption(), "&Case Sensitive");
    EXPECT_EQ(form->WholeWordCheck()->Caption(), "&Whole Words Only");
    EXPECT_EQ(form->PromptCheck()->Caption(), "&Prompt on Replace");
    EXPECT_FALSE(form->CaseSensitiveCheck()->Checked());
    EXPECT_FALSE(form->WholeWordCheck()->Checked());
    EXPECT_TRUE(form->PromptCheck()->Checked());
    EXPECT_BOUNDS(form->DirectionGroup(), 176, 72, 102, 84);
    EXPECT_EQ(form->DirectionGroup()->Caption(), "\x8C\x9F\x8D\xF5\x95\xFB\x8C\xFC");  // 検索方向
    EXPECT_BOUNDS(form->ForwardRadio(), 12, 26, 80, 18);
    EXPECT_BOUNDS(form->BackwardRadio(), 12, 47, 80, 18);
    EXPECT_EQ(form->ForwardRadio()->Caption(), "\x8E\x9F\x8C\x9F\x8D\xF5");  // 次検索
    EXPECT_EQ(form->BackwardRadio()->Caption(), "\x91\x4F\x8C\x9F\x8D\xF5");  // 前検索
    EXPECT_TRUE(form->ForwardRadio()->Checked());
    EXPECT_FALSE(form->BackwardRadio()->Checked());
    EXPECT_BOUNDS(form->FindButton(), 15, 165, 75, 25);
    EXPECT_BOUNDS(form->ReplaceAllButton(), 111, 165, 75, 25);
    EXPECT_BOUNDS(form->CancelButton(), 204, 165, 75, 25);
    EXPECT_EQ(form->FindButton()->Caption(), "\x8C\x9F\x8D\xF5\x8A\x4A\x8E\x6E");  // 検索開始
    EXPECT_EQ(form->ReplaceAllButton()->Caption(), "Replace &All");
    EXPECT_EQ(form->CancelButton()->Caption(), "\x83\x4C\x83\x83\x83\x93\x83\x5A\x83\x8B");  // キャンセル
    EXPECT_TRUE(form->FindButton()->Default());
    EXPECT_TRUE(form->CancelButton()->Cancel());
    // Three different results let a modal caller tell a find from a replace-all and from a cancel.
    EXPECT_EQ(form->FindButton()->ModalResult(), mrOk);
    EXPECT_EQ(form->ReplaceAllButton()->ModalResult(), mrYes);
    EXPECT_EQ(form->CancelButton()->ModalResult(), mrCancel);

    // The find and replace-all buttons follow the find edit's text.
    EXPECT_FALSE(form->FindButton()->Enabled());
    EXPECT_FALSE(form->ReplaceAllButton()->Enabled());
    // Creates the form's window before the text changes, so the enabled state can be checked in
    // Windows as well as on the control.
    form->HandleNeeded();
    form->FindEdit()->SetText("x");
    EXPECT_TRUE(form->FindButton()->Enabled());
    EXPECT_TRUE(form->ReplaceAllButton()->Enabled());
    EXPECT_TRUE(IsWindowEnabled(form->FindButton()->Handle()));
    // Emptying the edit must disable the button again; having once held text is not enough.
    form->FindEdit()->SetText("");
    EXPECT_FALSE(form->FindButton()->Enabled());

    // The windows stand where the controls say.
    RECT r = WindowRect(form->DirectionGroup());
    EXPECT_TRUE(SameRect(r, 176, 72, 102, 84));
    r = WindowRect(form->PromptCheck());
    EXPECT_TRUE(SameRect(r, 12, 59, 120, 18));

    // The direction group takes the replace edit's place at 88,41 and shrinks from 84 to 65, so
    // its radio buttons move up too.
    form->SetFindOnlyLayout();
    EXPECT_EQ(form->Height(), 182);
    EXPECT_BOUNDS(form->DirectionGroup(), 88, 41, 102, 65);
    EXPECT_BOUNDS(form->ForwardRadio(), 12, 19, 80, 18);
    EXPECT_BOUNDS(form->BackwardRadio(), 12, 39, 80, 18);
    EXPECT_BOUNDS(form->FindButton(), 63, 119, 75, 25);
    EXPECT_BOUNDS(form->CancelButton(), 156, 119, 75, 25);
    // The window already exists by now, so it has to move along with the control's stored bounds.
    EXPECT_TRUE(SameRect(WindowRect(form->FindButton()), 63, 119, 75, 25));
    for (TControl* hidden : std::initializer_list<TControl*>{form->ReplaceAllButton(), form->ReplaceLabel(),
                                                             form->ReplaceEdit(), form->OptionsGroup()})
        EXPECT_FALSE(hidden->Visible());
    EXPECT_TRUE(form->FindEdit()->Visible());
    delete form;
}

// Two modal runs (OK and Cancel): each costs a shown and hidden top-level window.
TEST(FindForm, ShowFindDialogOkAndCancel)
{
    TForm* caller = harness::HostForm();
    TFindInfo info;
    info.Pattern = "old";
    std::string screenshot;
    // The action fills these locals by reference during the modal call; they are checked after it
    // returns.
    bool focusedFindEdit = false;
    std::string textAtStart;
    ASSERT_EQ(FindForm, nullptr);
    // The first call creates the dialog; the actions run once it is up.
    harness::LoopAction type([&] {
        TEdit* edit = FindForm->FindEdit();
        focusedFindEdit = GetFocus() == edit->Handle();
        textAtStart = edit->Text();
        // Typing replaces the selected old pattern; "前検索" has no mnemonic, so it is clicked.
        harness::TypeBytes(edit->Handle(), "ab\x95\x5C");
        PostMessageA(FindForm->BackwardRadio()->Handle(), BM_CLICK, 0, 0);
        // The click was only posted, so it must be handled here before the picture is taken.
        harness::Pump();
        auto shot = harness::CaptureClient(FindForm->Handle());
        screenshot = harness::SavePng(*shot, "FindDialog.png");
        // Posted, so the action can return first; Enter then presses the default button and ends
        // the modal call with OK.
        PostMessageA(edit->Handle(), WM_KEYDOWN, VK_RETURN, 1);
    });
    // Must come before ShowFindDialog, which blocks until the dialog closes.
    type.Post();
    ASSERT_TRUE(ShowFindDialog(caller, info));
    // The dialog outlives its modal run, and the second call below starts with it still there.
    ASSERT_NE(FindForm, nullptr);
    EXPECT_TRUE(focusedFindEdit);
    EXPECT_EQ(textAtStart, "old");
    // The last character's trail byte 5C is also the backslash code; both of its bytes must come
    // back unchanged.
    EXPECT_EQ(info.Pattern, "ab\x95\x5C");
    EXPECT_FALSE(info.Forward);
    // Nothing in the run touches the option boxes, so these are the values an untouched dialog
    // gives.
    EXPECT_TRUE(info.IgnoreCase);
    EXPECT_FALSE(info.WholeWord);
    EXPECT_FALSE(screenshot.empty());
    // Centred on the calling form.
    EXPECT_EQ(FindForm->Left(), caller->Left() + (caller->Width() - FindForm->Width()) / 2);
    EXPECT_EQ(FindForm->Top(), caller->Top() + (caller->Height() - FindForm->Height()) / 2);
    EXPECT_EQ(FindForm->CallingForm(), caller);

    // Esc cancels and leaves the settings alone.
    TFindInfo before = info;
    // FindForm is read when the action runs, not when it is built.
    harness::LoopAction cancel([&] { PostMessageA(FindForm->FindEdit()->Handle(), WM_KEYDOWN, VK_ESCAPE, 1); });
    cancel.Post();
    EXPECT_FALSE(ShowFindDialog(caller, info));
    EXPECT_EQ(info.Pattern, before.Pattern);
    EXPECT_EQ(info.Forward, before.Forward);
    delete FindForm;
    // Destroying the dialog must clear the global too, or later code would use a dangling pointer.
    EXPECT_EQ(FindForm, nullptr);
}
