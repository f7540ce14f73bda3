// Control states the themed controls build on: the erase into a double buffer, the clicked
// state a press sets and a control may cancel, AutoSize through CanAutoSize (the label's too),
// the control under a point with disabled windows, the stored reading order, and a popup
// menu's component and alignment.
#include "framework/Controls.h"
#include "framework/ExtCtrls.h"
#include "framework/Forms.h"
#include "framework/Menus.h"
#include "framework/StdCtrls.h"

#include "WindowHarness.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace controlstates {

// Records erases and paints; optionally cancels the click during its press, and sizes itself
// to a wanted size while AutoSize is on.
class TStateControl : public TCustomControl
{
public:
    explicit TStateControl(TComponent* owner) : TCustomControl(owner) { SetBounds(10, 10, 60, 40); }
    std::string ClassName() const override { return "TStateControl"; }

    std::vector<std::string> Log;
    bool CancelOnPress = false;
    SIZE Wanted{30, 20};
    bool Refuse = false;
    HDC PaintDC = nullptr;

    void WndProc(TMessage& Message) override
    {
        if (Message.Msg == WM_ERASEBKGND) {
            bool buffer = Message.WParam == WPARAM(Message.LParam);
            Log.push_back(buffer ? "erase buffer" : "erase window");
            if (buffer) {
                // Stripes, which the paint leaves alone.
                HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
                RECT stripe{0, 0, ClientWidth(), ClientHeight() / 2};
                ::FillRect(HDC(Message.WParam), &stripe, red);
                DeleteObject(red);
            }
            Message.Result = 1;
            return;
        }
        TCustomControl::WndProc(Message);
    }

protected:
    void Paint() override
    {
        Log.push_back("paint");
        PaintDC = Canvas()->Handle();
        Canvas()->Brush()->SetColor(clBlue);
        RECT lower{0, ClientHeight() / 2, ClientWidth(), ClientHeight()};
        Canvas()->FillRect(lower);
    }
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override
    {
        if (CancelOnPress)
            CancelClick();
        TCustomControl::MouseDown(Button, Shift, X, Y);
    }
    bool CanAutoSize(int& NewWidth, int& NewHeight) override
    {
        if (Refuse || (ComponentState() & csLoading))
            return false;
        NewWidth = Wanted.cx;
        NewHeight = Wanted.cy;
        return true;
    }
};

struct ControlStates : testing::Test
{
    void SetUp() override { form = harness::HostForm(); }
    void TearDown() override
    {
        while (form->ControlCount() > 0)
            delete form->Controls(form->ControlCount() - 1);
    }
    TStateControl* NewControl()
    {
        auto* c = new TStateControl(nullptr);
        c->SetParent(form);
        return c;
    }
    TForm* form = nullptr;
};

TEST_F(ControlStates, DoubleBufferedPaintErasesIntoTheBufferFirst)
{
    TStateControl* c = NewControl();
    c->SetDoubleBuffered(true);
    harness::Pump();
    c->Log.clear();
    RedrawWindow(c->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    // The window's own erase comes first, the buffer's right before the paint into it.
    ASSERT_GE(c->Log.size(), 2u);
    EXPECT_EQ(c->Log[c->Log.size() - 2], "erase buffer");
    EXPECT_EQ(c->Log.back(), "paint");
    auto shot = harness::CaptureClient(c->Handle());
    EXPECT_EQ(harness::Rgb(shot->Canvas()->Pixel(5, 5)), 0x0000FFu); // the erase's stripe
    EXPECT_EQ(harness::Rgb(shot->Canvas()->Pixel(5, 30)), 0xFF0000u); // the paint's blue

    // Without the buffer nothing is erased with the paint's DC as the mark.
    c->SetDoubleBuffered(false);
    c->Log.clear();
    RedrawWindow(c->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    EXPECT_EQ(c->Log, (std::vector<std::string>{"erase window", "paint"}));
}

TEST_F(ControlStates, TheReleaseClicksOnlyWhileThePressesClickedStateStands)
{
    TStateControl* c = NewControl();
    int clicks = 0;
    c->SetOnClick([&](TObject*) { ++clicks; });
    harness::Pump();
    struct Case
    {
        const char* Name;
        bool Cancel;
        int ReleaseX;
        int Clicks;
    };
    for (const Case& k : {Case{"press and release inside", false, 5, 1}, Case{"released outside", false, 200, 0},
                          Case{"cancelled during the press", true, 5, 0}}) {
        SCOPED_TRACE(k.Name);
        clicks = 0;
        c->CancelOnPress = k.Cancel;
        SendMessageA(c->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
        SendMessageA(c->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(k.ReleaseX, 5));
        EXPECT_EQ(clicks, k.Clicks);
    }
    // A release without a press (the press went elsewhere) clicks nothing.
    c->CancelOnPress = false;
    clicks = 0;
    SendMessageA(c->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    EXPECT_EQ(clicks, 0);
}

TEST_F(ControlStates, AutoSizeAsksCanAutoSizeWhenTheBoundsChange)
{
    TStateControl* c = NewControl();
    EXPECT_FALSE(c->AutoSize());
    EXPECT_EQ(c->Width(), 60);
    c->SetAutoSize(true);
    EXPECT_EQ(c->Width(), 30);
    EXPECT_EQ(c->Height(), 20);
    c->SetBounds(5, 6, 100, 100); // the position is taken, the size is the wanted one
    EXPECT_EQ(c->Left(), 5);
    EXPECT_EQ(c->Top(), 6);
    EXPECT_EQ(c->Width(), 30);
    c->Refuse = true;
    c->SetBounds(5, 6, 100, 90);
    EXPECT_EQ(c->Width(), 100);
    EXPECT_EQ(c->Height(), 90);
    // A refusal while loading keeps the stored size.
    c->Refuse = false;
    c->BeginLoading();
    c->SetHeight(70);
    EXPECT_EQ(c->Height(), 70);
    c->Loaded();
    c->SetAutoSize(false);
    c->SetBounds(0, 0, 80, 50);
    EXPECT_EQ(c->Width(), 80);

    // The label sizes itself through the same road, one line high even without text.
    auto* label = new TLabel(nullptr);
    label->SetParent(form);
    EXPECT_TRUE(label->AutoSize());
    label->SetCaption("");
    int lineHeight = label->Height();
    EXPECT_GT(lineHeight, 0);
    label->SetCaption("A longer caption");
    int wide = label->Width();
    label->SetBounds(0, 0, 5, 5);
    EXPECT_EQ(label->Width(), wide);
    EXPECT_EQ(label->Height(), lineHeight);
    label->SetAutoSize(false);
    label->SetBounds(0, 0, 5, 5);
    EXPECT_EQ(label->Width(), 5);
}

TEST_F(ControlStates, FindDragTargetFindsDisabledChildrenWhenAsked)
{
    auto* panel = new TPanel(nullptr);
    panel->SetParent(form);
    panel->SetBounds(20, 20, 200, 120);
    TStateControl* c = new TStateControl(nullptr);
    c->SetParent(panel);
    c->SetBounds(30, 30, 60, 40);
    harness::Pump();
    POINT inside{40, 40};
    ClientToScreen(panel->Handle(), &inside);
    POINT onPanel{5, 5};
    ClientToScreen(panel->Handle(), &onPanel);
    EXPECT_EQ(FindDragTarget(inside, false), c);
    EXPECT_EQ(FindDragTarget(onPanel, true), panel);
    c->SetEnabled(false);
    EXPECT_EQ(FindDragTarget(inside, false), panel); // the system passes over a disabled window
    EXPECT_EQ(FindDragTarget(inside, true), c);
    c->SetVisible(false);
    EXPECT_EQ(FindDragTarget(inside, true), panel);
}

TEST(ControlReading, RightToLeftReadingFollowsTheStoredMode)
{
    TStateControl c(nullptr);
    EXPECT_EQ(c.BiDiMode(), bdLeftToRight);
    EXPECT_FALSE(c.UseRightToLeftReading());
    for (TBiDiMode mode : {bdRightToLeft, bdRightToLeftNoAlign, bdRightToLeftReadingOnly}) {
        c.SetBiDiMode(mode);
        EXPECT_TRUE(c.UseRightToLeftReading());
    }
}

TEST(PopupMenuState, PopupComponentIsClearedWhenItsComponentGoes)
{
    TPopupMenu menu(nullptr);
    auto* component = new TComponent(nullptr);
    menu.SetPopupComponent(component);
    EXPECT_EQ(menu.PopupComponent(), component);
    delete component;
    EXPECT_EQ(menu.PopupComponent(), nullptr);
    // Replaced, the old one is no longer watched.
    TComponent first(nullptr), second(nullptr);
    menu.SetPopupComponent(&first);
    menu.SetPopupComponent(&second);
    EXPECT_EQ(menu.PopupComponent(), &second);
}

TEST(PopupMenuState, AlignmentPlacesTheMenuAgainstThePoint)
{
    TPopupMenu menu(nullptr);
    auto* item = new TMenuItem(&menu);
    item->SetCaption("An item of some width");
    menu.Items()->Add(item);
    EXPECT_EQ(menu.Alignment(), paLeft);
    const POINT at{300, 200};
    RECT rects[3]{};
    for (TPopupAlignment a : {paLeft, paRight, paCenter}) {
        menu.SetAlignment(a);
        ASSERT_TRUE(harness::OpensMenu([&] { menu.Popup(at.x, at.y); }, &rects[a]));
        EXPECT_EQ(rects[a].top, at.y);
    }
    int width = rects[paLeft].right - rects[paLeft].left;
    EXPECT_EQ(rects[paLeft].left, at.x);
    EXPECT_EQ(rects[paRight].right, at.x);
    EXPECT_EQ(rects[paCenter].left, at.x - width / 2);
}

} // namespace controlstates
