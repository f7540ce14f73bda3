// The panel and text objects: the shared hover timer, pushed state and focus from mouse and
// keys, the margins object, and the text object's caption flags, height and background.
#include "framework/ExtCtrls.h"
#include "framework/StdCtrls.h"
#include "ui/theme/ThmUtils.h"

#include "ThemedButtonFixture.h"

#include <memory>

namespace dkpanels {

using Panels = ThemedButtons;

// Both buttons share one timer and one hot object, so entering B has to end A's hover first. Over
// the bare form neither button gets a mouse message, and only the timer can notice that the cursor
// has gone.
TEST_F(Panels, HoverPassesFromButtonToButtonAndEndsOffThem)
{
    TThmButton* a = NewButton("A", 10, 10);
    TThmButton* b = NewButton("B", 90, 10);
    a->SetButtonStyle(bsFlat);
    b->SetButtonStyle(bsFlat);
    LogHover(a, "A");
    LogHover(b, "B");
    harness::Pump();
    // The timer exists as soon as there are panel objects, but it runs only while one of them is
    // hot.
    ASSERT_NE(PanelHoverTimer(), nullptr);
    EXPECT_FALSE(PanelHoverTimer()->Enabled());
    EXPECT_EQ(PanelHoverTimer()->Interval(), 125u);

    MoveOnto(a, 5, 5);
    EXPECT_TRUE(a->Hot());
    EXPECT_EQ(PanelHotObject(), a);
    EXPECT_TRUE(PanelHoverTimer()->Enabled());
    MoveOnto(b, 5, 5);
    // The leave of the old button comes before the enter of the new one, so at no point do both
    // count as hot.
    EXPECT_EQ(hover, (std::vector<std::string>{"A enter", "A leave", "B enter"}));
    EXPECT_EQ(PanelHotObject(), b);

    // Off both: the timer's check finds the cursor elsewhere.
    ParkCursor();
    // The timer fires through the message queue, so the test has to keep pumping until the check
    // has run.
    EXPECT_TRUE(PumpUntil([&] { return !b->Hot(); }));
    EXPECT_EQ(hover.back(), "B leave");
    EXPECT_EQ(PanelHotObject(), nullptr);
    EXPECT_FALSE(PanelHoverTimer()->Enabled());
}

// A hot button can be freed while the timer still runs for it. Its going must clear the shared hot
// object and stop the timer, or the next tick would reach freed memory.
TEST_F(Panels, FreeingTheHotButtonStopsTheTimerAndTheLastFreesIt)
{
    TThmButton* a = NewButton("A", 10, 10);
    TThmButton* b = NewButton("B", 90, 10);
    LogHover(a, "A");
    harness::Pump();
    MoveOnto(a, 5, 5);
    ASSERT_EQ(PanelHotObject(), a);
    delete a; // freed blocks are poisoned: a call into it now fails loudly
    EXPECT_EQ(PanelHotObject(), nullptr);
    ASSERT_NE(PanelHoverTimer(), nullptr);
    EXPECT_FALSE(PanelHoverTimer()->Enabled());
    // 300 ms covers two intervals of 125 ms, so a timer left running would have ticked on the
    // freed button by now.
    PumpFor(300);
    // Freeing the button reports no leave: the log still holds the enter alone.
    EXPECT_EQ(hover, (std::vector<std::string>{"A enter"}));
    // B was never hot, yet it kept the timer alive. The timer goes with the last panel object, not
    // with the last hover.
    delete b;
    EXPECT_EQ(PanelHoverTimer(), nullptr);
    // The next panel object makes a new one.
    std::unique_ptr<TThmButton> c(NewButton("C", 10, 10));
    EXPECT_NE(PanelHoverTimer(), nullptr);
}

TEST_F(Panels, DisablingAHotButtonCancelsItsModeAndSuperActiveKeepsItHot)
{
    TThmButton* a = NewButton("A", 10, 10);
    LogHover(a, "A");
    // Whether the window was still enabled at each WM_CANCELMODE: the system sends one as it
    // disables the window, the button its own before.
    std::vector<bool> heard;
    // The wrapper passes each message on to the saved procedure, so the button still behaves as
    // usual while it is being watched.
    TWndMethod inner = a->WindowProc();
    a->SetWindowProc([&heard, a, inner](TMessage& m) {
        // The state is noted before the message is passed on, so handling it cannot change what is
        // recorded.
        if (m.Msg == WM_CANCELMODE)
            heard.push_back(IsWindowEnabled(a->Handle()) != 0);
        inner(m);
    });
    harness::Pump();
    MoveOnto(a, 5, 5);
    a->SetEnabled(false);
    EXPECT_FALSE(a->Hot());
    EXPECT_EQ(PanelHotObject(), nullptr);
    EXPECT_EQ(hover, (std::vector<std::string>{"A enter", "A leave"}));
    ASSERT_FALSE(heard.empty());
    // Only the first entry matters: true means the button cancelled its mode before its window was
    // disabled.
    EXPECT_TRUE(heard.front());

    a->SetEnabled(true);
    a->SetSuperActive(true);
    hover.clear();
    MoveOnto(a, 5, 5);
    ParkCursor();
    // With SuperActive the timer's check still reports the leave, but an enter follows it at once.
    // Hence three entries, and a button that is hot with the cursor parked elsewhere.
    EXPECT_TRUE(PumpUntil([&] { return hover.size() >= 3; }));
    EXPECT_EQ(hover, (std::vector<std::string>{"A enter", "A leave", "A enter"}));
    EXPECT_TRUE(a->Hot());
    // The wrapper writes to a vector on this stack frame, so it must come off before the test
    // returns: the button lives on and may still get messages.
    a->SetWindowProc(nullptr);
}

// A click on a button with smart focus takes the focus only when it already lies in the button's
// own container; without smart focus it always takes it.
TEST_F(Panels, SmartFocusLeavesTheFocusInAnotherContainer)
{
    auto* panel = new TPanel(nullptr);
    panel->SetParent(form);
    panel->SetBounds(0, 0, 200, 60);
    // The button sits in the panel and the edit directly on the form, so the edit stands for
    // another container.
    TThmButton* button = NewButton("Go", 10, 10, 80, 24, panel);
    auto* edit = new TEdit(nullptr);
    edit->SetParent(form);
    edit->SetBounds(10, 100, 100, 24);
    harness::Pump();
    struct Case
    {
        const char* Name;
        bool Smart;
        bool FocusInPanel;
        bool Moves;
    };
    for (const Case& c : {Case{"smart, focus elsewhere", true, false, false},
                          Case{"smart, focus in the same container", true, true, true},
                          Case{"not smart", false, false, true}}) {
        SCOPED_TRACE(c.Name);
        button->SetSmartFocus(c.Smart);
        // The focus is placed anew for each case, because the click of the case before may have
        // moved it.
        if (c.FocusInPanel)
            panel->SetFocus();
        else
            edit->SetFocus();
        // Kept so that a refused move is proved by the focus staying on the same window, not
        // merely by its missing the button.
        HWND before = GetFocus();
        harness::Click(button->Handle(), 5, 5);
        EXPECT_EQ(GetFocus() == button->Handle(), c.Moves);
        if (!c.Moves)
            EXPECT_EQ(GetFocus(), before);
    }
}

TEST_F(Panels, KeysPushAndClickTheButton)
{
    TThmButton* ok = NewButton("OK", 10, 10);
    TThmButton* details = NewButton("&Details", 100, 10);
    std::vector<std::string> clicks;
    ok->SetOnClick([&](TObject*) { clicks.push_back("OK"); });
    details->SetOnClick([&](TObject*) { clicks.push_back("Details"); });
    harness::Pump();
    ok->SetFocus();

    // Posted, not sent, so that the key runs through the message loop as a typed one does. The 1
    // is the repeat count.
    PostMessageA(ok->Handle(), WM_KEYDOWN, VK_SPACE, 1);
    harness::Pump();
    // Space works in two steps: the press only pushes the button, and the click comes with the
    // release.
    EXPECT_TRUE(ok->Pushed());
    EXPECT_TRUE(clicks.empty());
    // The LPARAM is that of a real key release: bits 30 and 31 say that the key was down and is
    // now going up, and the low word is a repeat count of one.
    PostMessageA(ok->Handle(), WM_KEYUP, VK_SPACE, LPARAM(0xC0000001u));
    harness::Pump();
    EXPECT_FALSE(ok->Pushed());
    EXPECT_EQ(clicks, std::vector<std::string>{"OK"});

    harness::PressKey(ok->Handle(), VK_RETURN);
    EXPECT_EQ(clicks, (std::vector<std::string>{"OK", "OK"}));
    // Return clicks only the focused button.
    details->SetFocus();
    harness::PressKey(details->Handle(), VK_RETURN);
    EXPECT_EQ(clicks.back(), "Details");

    clicks.clear();
    ok->SetFocus();
    // The caption "OK" marks no accelerator, so 'o' and 'O' click nothing. 'd' matches "&Details"
    // although the other button has the focus. Bit 29 of the LPARAM says that Alt is held.
    for (char ch : {'o', 'O', 'd'}) {
        PostMessageA(ok->Handle(), WM_SYSCHAR, ch, LPARAM(1) << 29);
        harness::Pump();
    }
    EXPECT_EQ(clicks, std::vector<std::string>{"Details"});
    // Not with ShowAccelChar off.
    details->SetShowAccelChar(false);
    PostMessageA(ok->Handle(), WM_SYSCHAR, 'd', LPARAM(1) << 29);
    harness::Pump();
    // Still the one click from the loop above: the same key no longer finds the button.
    EXPECT_EQ(clicks.size(), 1u);
}

TEST_F(Panels, OkEndsAModalFormByClickAndByReturn)
{
    TForm* dialog = CreateForm<TForm>(Application);
    dialog->SetBorderStyle(bsDialog);
    auto* ok = new TThmButton(dialog);
    ok->SetParent(dialog);
    ok->SetCaption("OK");
    ok->SetButtonStyle(bsFlat);
    ok->SetModalResult(mrOk);
    ok->SetBounds(10, 10, 75, 24);
    dialog->HandleNeeded();

    // ShowModal does not return until the dialog closes, so the click is queued beforehand and
    // runs inside the modal loop.
    harness::LoopAction click([&] { harness::Click(ok->Handle(), 5, 5); });
    click.Post();
    EXPECT_EQ(dialog->ShowModal(), mrOk);

    harness::LoopAction press([&] {
        // The focus is set from within the modal loop, when the dialog is on the screen, because
        // Return clicks only the button that has the focus. The same dialog is shown a second time
        // here, so closing it must leave it usable.
        ok->SetFocus();
        PostMessageA(ok->Handle(), WM_KEYDOWN, VK_RETURN, 1);
    });
    press.Post();
    EXPECT_EQ(dialog->ShowModal(), mrOk);
    delete dialog;
    harness::Pump();
}

TEST(ThmControlMargins, SettersAndAssignNotifyOnChangesOnly)
{
    TThmControlMargins m, other;
    int changes = 0;
    m.SetOnChange([&](TObject*) { ++changes; });
    // The margin is 0 already, so setting it to 0 is no change.
    m.SetLeft(0);
    EXPECT_EQ(changes, 0);
    m.SetLeft(1);
    m.SetTop(2);
    m.SetRight(3);
    m.SetBottom(4);
    m.SetBottom(4);
    // Five calls but four changes, since the second SetBottom(4) finds the value in place.
    EXPECT_EQ(changes, 4);
    other.SetLeft(7);
    other.SetBottom(9);
    m.Assign(&other);
    // Assign replaces 1, 2, 3, 4 by 7, 0, 0, 9 and still notifies once, not once for each margin.
    EXPECT_EQ(changes, 5);
    EXPECT_EQ((std::array<int, 4>{m.Left(), m.Top(), m.Right(), m.Bottom()}), (std::array<int, 4>{7, 0, 0, 9}));
    TFont font;
    // A font cannot be assigned to margins. The refusal must come before any change, so the count
    // stays at 5.
    EXPECT_THROW(m.Assign(&font), EConvertError);
    EXPECT_EQ(changes, 5);
}

// A text object that records the flags its caption is drawn and measured with.
class TRecordingText : public TThmTextObject
{
public:
    using TThmTextObject::TThmTextObject;
    std::string ClassName() const override { return "TRecordingText"; }
    // One entry for each DrawCaption call: calls with DT_CALCRECT go to Measured, the rest to
    // Drawn.
    std::vector<UINT> Drawn, Measured;
    using TThmTextObject::CanAutoSize;

protected:
    int DrawCaption(TCanvas* Canvas, RECT& Rect, UINT Flags) override
    {
        (Flags & DT_CALCRECT ? Measured : Drawn).push_back(Flags);
        // The inherited method still does the work, so sizes and pixels are the real ones and the
        // tests can check them too.
        return TThmTextObject::DrawCaption(Canvas, Rect, Flags);
    }
};

class TextObjects : public ThemedButtons
{
protected:
    // The caption is set after the parent and the bounds. With AutoSize on, the height of 30 given
    // here gives way to the caption's own.
    TRecordingText* NewText(const std::string& Caption)
    {
        auto* t = new TRecordingText(nullptr);
        t->SetParent(form);
        t->SetBounds(10, 10, 120, 30);
        t->SetCaption(Caption);
        return t;
    }
};

TEST_F(TextObjects, CaptionFlagsFollowWrappingAlignmentAccelAndReading)
{
    TRecordingText* t = NewText("\x83\x41\x83\x5C\x95\x5C text");
    harness::Pump();
    struct Case
    {
        TThmTextWrapping Wrapping;
        TAlignment Alignment;
        bool Accel;
        bool RightToLeft;
        UINT Drawn, Measured;
    };
    // X is shared by the drawing flags and M by the measuring flags. In the table alignment,
    // DT_SINGLELINE and DT_NOPREFIX appear only when drawing, while ellipsis and word break appear
    // in both, since they affect the size.
    const UINT X = DT_EXPANDTABS, M = DT_CALCRECT | DT_EXPANDTABS;
    const Case cases[] = {
        {twNone, taLeftJustify, true, false, DT_SINGLELINE | X, M},
        {twEndEllipsis, taLeftJustify, true, false, DT_SINGLELINE | DT_END_ELLIPSIS | X, DT_END_ELLIPSIS | M},
        {twPathEllipsis, taLeftJustify, true, false, DT_SINGLELINE | DT_PATH_ELLIPSIS | X, DT_PATH_ELLIPSIS | M},
        {twWrap, taLeftJustify, true, false, DT_WORDBREAK | X, DT_WORDBREAK | M},
        {twNone, taRightJustify, true, false, DT_SINGLELINE | DT_RIGHT | X, M},
        {twNone, taCenter, true, false, DT_SINGLELINE | DT_CENTER | X, M},
        {twNone, taLeftJustify, false, false, DT_SINGLELINE | DT_NOPREFIX | X, M},
        // Right-to-left reading: left and right exchanged, centre kept.
        {twNone, taLeftJustify, true, true, DT_SINGLELINE | DT_RIGHT | X, M},
        {twNone, taRightJustify, true, true, DT_SINGLELINE | X, M},
        {twWrap, taCenter, true, true, DT_WORDBREAK | DT_CENTER | X, DT_WORDBREAK | M},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "wrapping " << c.Wrapping << " alignment " << c.Alignment << " accel "
                                        << c.Accel << " rtl " << c.RightToLeft);
        t->SetWrapping(c.Wrapping);
        t->SetAlignment(c.Alignment);
        t->SetShowAccelChar(c.Accel);
        t->SetBiDiMode(c.RightToLeft ? bdRightToLeft : bdLeftToRight);
        // The expected alignment is swapped only for right-to-left reading and only for left and
        // right: taLeftJustify becomes taRightJustify, and taCenter stays.
        EXPECT_EQ(GetRealAlignment(t), c.RightToLeft && c.Alignment != taCenter
                                           ? (c.Alignment == taLeftJustify ? taRightJustify : taLeftJustify)
                                           : c.Alignment);
        // The setters above may have measured or painted already, so the records are emptied just
        // before the one repaint that counts.
        t->Drawn.clear();
        t->Measured.clear();
        // RDW_UPDATENOW paints before the call returns, so exactly one measuring and one drawing
        // call are on record afterwards.
        RedrawWindow(t->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        ASSERT_EQ(t->Drawn.size(), 1u);
        ASSERT_EQ(t->Measured.size(), 1u);
        EXPECT_EQ(t->Drawn[0], c.Drawn);
        EXPECT_EQ(t->Measured[0], c.Measured);
    }
}

TEST_F(TextObjects, AutoSizeMeasuresOneLineForEmptyCaptionsAndFollowsMargins)
{
    TRecordingText* t = NewText("X");
    harness::Pump();
    // The height of one line in this font, taken from the running program, is the yardstick for
    // all that follows.
    const int line = t->Height();
    EXPECT_GT(line, 0);
    // Neither caption has a visible character: a lone "&" is only a prefix mark. Measured as they
    // stand they would have no height, so they must be given that of a line.
    for (const char* caption : {"", "&"}) {
        t->SetCaption(caption);
        EXPECT_EQ(t->Height(), line) << "caption \"" << caption << "\"";
    }
    t->Margins()->SetTop(5);
    EXPECT_EQ(t->Height(), line + 5);
    t->Margins()->SetBottom(3);
    // The margins add up: 5 above and 3 below make 8 on top of the line.
    EXPECT_EQ(t->Height(), line + 8);
    // Asked for another height, AutoSize keeps the caption's.
    t->SetHeight(100);
    EXPECT_EQ(t->Height(), line + 8);

    // While loading, the stored height stays until loading ends.
    t->BeginLoading();
    t->SetHeight(50);
    int w = 0, h = 0;
    // CanAutoSize refuses while loading, which is why the 50 set above survives until Loaded
    // applies the caption's height.
    EXPECT_FALSE(t->CanAutoSize(w, h));
    EXPECT_EQ(t->Height(), 50);
    t->Loaded();
    EXPECT_EQ(t->Height(), line + 8);
}

TEST_F(TextObjects, DisabledCaptionIsEmbossed)
{
    TRecordingText* t = NewText("WWW");
    // Large bold strokes make it likely that some pixels carry the exact colours looked for, not a
    // blend from smoothed edges.
    t->Font()->SetSize(20);
    t->Font()->SetStyle(fsBold);
    t->SetEnabled(false);
    harness::Pump();
    auto shot = harness::CaptureClient(t->Handle());
    harness::SavePng(*shot, "text-object-disabled.png");
    bool highlight = false, shadow = false;
    // Embossing draws the caption in a light and a dark colour. One exact pixel of each is enough,
    // so the test does not depend on the shapes of the letters.
    for (int y = 0; y < shot->Height(); ++y)
        for (int x = 0; x < shot->Width(); ++x) {
            highlight |= shot->Pixel(x, y) == harness::Rgb(clBtnHighlight);
            shadow |= shot->Pixel(x, y) == harness::Rgb(clBtnShadow);
        }
    EXPECT_TRUE(highlight);
    EXPECT_TRUE(shadow);
}

TEST_F(TextObjects, DoubleBufferedObjectShowsTheStripedParentBehindIt)
{
    auto* parent = new TStripedParent(nullptr);
    parent->SetParent(form);
    parent->SetBounds(0, 0, 300, 200);
    auto* t = new TRecordingText(nullptr);
    t->SetParent(parent);
    // With no text every pixel in the object is background, and with AutoSize off the height stays
    // at the 40 rows compared below.
    t->SetCaption("");
    t->SetAutoSize(false);
    // The top of 30 is no multiple of the 4-pixel stripes: row 0 lies in stripe 30 / 4 = 7, which
    // is odd and blue, and row 2 begins stripe 8, which is red. A background drawn from the
    // object's own origin would begin with red and fail.
    t->SetBounds(20, 30, 100, 40);
    ASSERT_TRUE(t->DoubleBuffered());
    harness::Pump();
    RedrawWindow(t->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    auto shot = harness::CaptureClient(t->Handle());
    harness::SavePng(*shot, "text-object-on-stripes.png");
    // Row y of the object lies on row 30 + y of the parent.
    for (int y = 0; y < 40; ++y)
        EXPECT_EQ(shot->Pixel(50, y), harness::Rgb(((30 + y) / 4) % 2 ? clBlue : clRed)) << "row " << y;
}

} // namespace dkpanels
