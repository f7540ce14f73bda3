// The replaceable window procedure of controls, the notifications they receive through it, the
// frames of edits and the grayed check box.
#include "framework/Forms.h"
#include "framework/StdCtrls.h"

#include "WindowHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <memory>
#include <vector>

namespace {

// Records the messages that reach a control through its procedure and passes them on.
struct Recorder
{
    // Saves the procedure in force before the lambda takes its place, so messages still get their
    // real answer from Saved. The lambda holds this object's address: a recorder has to stay where
    // it was built.
    explicit Recorder(TControl* AControl) : Control(AControl), Saved(AControl->WindowProc())
    {
        Control->SetWindowProc([this](TMessage& m) {
            // Noted before it is passed on, so messages that Saved causes while handling this one
            // come later in Seen.
            Seen.push_back(m.Msg);
            Saved(m);
        });
    }
    // Must run while the control still exists, so a test declares the recorder after the control,
    // or in an inner scope.
    ~Recorder() { Control->SetWindowProc(Saved); }
    int Count(UINT Msg) const { return static_cast<int>(std::count(Seen.begin(), Seen.end(), Msg)); }
    TControl* Control;
    TWndMethod Saved;
    std::vector<UINT> Seen;
};

} // namespace

TEST(WindowProc, ReplacedForPerformAndWindowMessagesAndKeptOverARecreatedWindow)
{
    TForm* host = harness::HostForm();
    std::unique_ptr<TEdit> edit(new TEdit(host));
    edit->SetParent(host);
    edit->SetText("abc");
    {
        Recorder r(edit.get());
        // "abc" gives 3 by both ways in. Perform calls the procedure directly and SendMessageA
        // goes through the window, and each leaves one record, hence the count of 2.
        EXPECT_EQ(edit->Perform(WM_GETTEXTLENGTH), 3); // the answer of the saved procedure
        EXPECT_EQ(SendMessageA(edit->Handle(), WM_GETTEXTLENGTH, 0, 0), 3);
        EXPECT_EQ(r.Count(WM_GETTEXTLENGTH), 2);
        // The handle changes here, so it is read afresh below. The recorder stays installed: the
        // third query raises the count to 3, and the end of the old window shows as WM_DESTROY.
        edit->RecreateWnd();
        EXPECT_EQ(SendMessageA(edit->Handle(), WM_GETTEXTLENGTH, 0, 0), 3);
        EXPECT_EQ(r.Count(WM_GETTEXTLENGTH), 3);
        EXPECT_GE(r.Count(WM_DESTROY), 1);
    }
    // Put back: nothing is recorded any more, and nullptr is the default again.
    edit->SetWindowProc(nullptr);
    EXPECT_EQ(edit->Perform(WM_GETTEXTLENGTH), 3);
}

TEST(WindowProc, NotificationsWhereTheFrameworkKnowsTheEvent)
{
    TForm* host = harness::HostForm();
    std::unique_ptr<TEdit> edit(new TEdit(host));
    edit->SetParent(host);
    edit->SetBounds(10, 10, 100, 22);
    std::unique_ptr<TEdit> other(new TEdit(host));
    other->SetParent(host);
    other->SetBounds(10, 50, 100, 22);
    harness::Pump();
    Recorder r(edit.get());
    // The rows run in order and build on each other: "exit" needs the focus that "focus got" gave
    // the edit.
    const struct { const char* what; std::function<void()> act; UINT message; } cases[] = {
        {"enabled", [&] { edit->SetEnabled(false); edit->SetEnabled(true); }, CM_ENABLEDCHANGED},
        {"text", [&] { edit->SetText("new"); }, CM_TEXTCHANGED},
        {"focus got", [&] { edit->SetFocus(); }, CM_FOCUSCHANGED},
        {"exit", [&] { other->SetFocus(); }, CM_EXIT},
        {"3-D look", [&] { edit->SetCtl3D(false); edit->SetCtl3D(true); }, CM_CTL3DCHANGED},
        {"parent colour",
         [&] {
             edit->SetParentColor(true); // edits have colours of their own by default
             // HostForm left the colour at clBtnFace, so white is a real change, and the second
             // call puts the shared form back.
             host->SetColor(clWhite);
             host->SetColor(clBtnFace);
         },
         CM_PARENTCOLORCHANGED},
    };
    for (const auto& c : cases) {
        // Starts each row from zero, so a notification left by an earlier row cannot satisfy this
        // one.
        r.Seen.clear();
        c.act();
        harness::Pump();
        // At least one, not exactly one: rows such as "enabled" switch a property off and on
        // again.
        EXPECT_GE(r.Count(c.message), 1) << c.what;
    }
}

TEST(WindowProc, MouseEnterAndLeaveAlsoOverAComboBoxsEdit)
{
    TForm* host = harness::HostForm();
    std::unique_ptr<TComboBox> combo(new TComboBox(host));
    combo->SetParent(host);
    combo->SetBounds(10, 10, 150, 24);
    harness::Pump();
    Recorder r(combo.get());
    RECT box, edit;
    GetWindowRect(combo->Handle(), &box);
    ASSERT_NE(combo->EditHandle(), nullptr);
    GetWindowRect(combo->EditHandle(), &edit);
    // Onto the drop-down button, the box's own window.
    SetCursorPos(box.right - 4, (box.top + box.bottom) / 2);
    // Client coordinates, while SetCursorPos takes screen ones: a box 150 pixels wide gives x =
    // 146. Cursor and message are kept at the same spot.
    SendMessageA(combo->Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(box.right - box.left - 4, 5));
    harness::Pump();
    EXPECT_EQ(r.Count(CM_MOUSEENTER), 1);
    // Onto its edit: no leave.
    SetCursorPos(edit.left + 3, (edit.top + edit.bottom) / 2);
    SendMessageA(combo->EditHandle(), WM_MOUSEMOVE, 0, MAKELPARAM(3, 3));
    // Gives an unwanted leave half a second to turn up. The result is ignored because the counts
    // below decide.
    harness::WaitUntil([&] {
        harness::Pump();
        return r.Count(CM_MOUSELEAVE) > 0;
    }, 500);
    EXPECT_EQ(r.Count(CM_MOUSELEAVE), 0);
    EXPECT_EQ(r.Count(CM_MOUSEENTER), 1);
    // Away from both: one leave.
    SetCursorPos(1, 1);
    // WaitUntil itself only sleeps, so the condition has to pump for the leave to be delivered.
    EXPECT_TRUE(harness::WaitUntil([&] {
        harness::Pump();
        return r.Count(CM_MOUSELEAVE) > 0;
    }, 3000));
    EXPECT_EQ(r.Count(CM_MOUSELEAVE), 1);
}

TEST(WindowProc, EditFramesAreChangedOnTheWindow)
{
    TForm* host = harness::HostForm();
    std::unique_ptr<TEdit> edit(new TEdit(host));
    edit->SetParent(host);
    HWND wnd = edit->Handle();
    // The sunken edge is expected only for bsSingle with Ctl3D, the plain line only for bsSingle
    // without it. The last row repeats the first, to show that a frame comes back after bsNone.
    const struct { bool ctl3d; TBorderStyle border; bool clientEdge, border1; } cases[] = {
        {true, bsSingle, true, false},
        {false, bsSingle, false, true},
        {false, bsNone, false, false},
        {true, bsNone, false, false},
        {true, bsSingle, true, false},
    };
    for (const auto& c : cases) {
        edit->SetCtl3D(c.ctl3d);
        edit->SetBorderStyle(c.border);
        EXPECT_EQ(edit->Handle(), wnd); // the same window
        EXPECT_EQ((GetWindowLongPtrA(wnd, GWL_EXSTYLE) & WS_EX_CLIENTEDGE) != 0, c.clientEdge) << c.ctl3d << c.border;
        EXPECT_EQ((GetWindowLongPtrA(wnd, GWL_STYLE) & WS_BORDER) != 0, c.border1) << c.ctl3d << c.border;
    }
    // A window made later follows the properties (the system edit takes WS_BORDER for a line
    // it draws itself).
    edit->SetCtl3D(false);
    // From here wnd is no longer the edit's window. The last row left bsSingle, so Ctl3D alone
    // decides about the edge.
    edit->RecreateWnd();
    EXPECT_FALSE(GetWindowLongPtrA(edit->Handle(), GWL_EXSTYLE) & WS_EX_CLIENTEDGE);
    edit->SetCtl3D(true);
    edit->RecreateWnd();
    EXPECT_TRUE(GetWindowLongPtrA(edit->Handle(), GWL_EXSTYLE) & WS_EX_CLIENTEDGE);
}

TEST(WindowProc, CheckBoxWithAGrayedState)
{
    TForm* host = harness::HostForm();
    std::unique_ptr<TCheckBox> box(new TCheckBox(host));
    box->SetParent(host);
    box->SetAllowGrayed(true);
    HWND wnd = box->Handle();
    // States after each click, from an unchecked box: checked, grayed, unchecked, checked again.
    // The array below holds the same walk as the button reports it, so both must keep the same
    // length and order.
    const TCheckBoxState walk[] = {cbChecked, cbGrayed, cbUnchecked, cbChecked};
    const LRESULT system[] = {BST_CHECKED, BST_INDETERMINATE, BST_UNCHECKED, BST_CHECKED};
    for (size_t i = 0; i < std::size(walk); ++i) {
        harness::Click(wnd, 3, 3);
        EXPECT_EQ(box->State(), walk[i]) << i;
        EXPECT_EQ(SendMessageA(wnd, BM_GETCHECK, 0, 0), system[i]) << i;
        // Grayed does not count as checked.
        EXPECT_EQ(box->Checked(), walk[i] == cbChecked);
    }
    box->SetAllowGrayed(false);
    box->SetState(cbGrayed); // set from code all the same
    EXPECT_EQ(SendMessageA(wnd, BM_GETCHECK, 0, 0), BST_INDETERMINATE);
    // A click leads from grayed to unchecked even when grayed is no longer part of the cycle.
    harness::Click(wnd, 3, 3);
    EXPECT_EQ(box->State(), cbUnchecked);
    // Two clicks go through checked and back. Had grayed still been in the cycle, the box would
    // end there instead.
    harness::Click(wnd, 3, 3);
    harness::Click(wnd, 3, 3);
    EXPECT_EQ(box->State(), cbUnchecked); // without AllowGrayed: checked, then unchecked
}
