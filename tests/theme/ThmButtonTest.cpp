// The themed push button: its paint in every state on both roads (probed against the theme's
// own face and the system's colours), its layouts with an image, groups, the drop-down menu and
// the queued press it drops, repeating, and the transparent margin band.
#include "framework/ImgList.h"
#include "framework/Menus.h"

#include "ThemedButtonFixture.h"

#include <algorithm>
#include <memory>

namespace thmbutton {

using Buttons = ThemedButtons;

// An image list of one 16 x 16 image, pure red.
std::unique_ptr<TImageList> RedImages()
{
    auto list = std::make_unique<TImageList>(nullptr);
    list->SetSize(16, 16);
    TBitmap image(16, 16);
    image.Canvas()->Brush()->SetColor(clRed);
    image.Canvas()->FillRect(RECT{0, 0, 16, 16});
    list->Add(&image);
    return list;
}

// The smallest rectangle around the pixels that Match; empty when there are none.
RECT BoundsWhere(const TBitmap& Shot, const std::function<bool(int R, int G, int B)>& Match)
{
    // Starts inside out, so the first match sets all four edges: in an 80 x 24 shot a lone match
    // at (5, 7) gives {5, 7, 6, 8}. With no match it stays {80, 24, 0, 0}, so callers tell "none"
    // by left not being below right, or by right being 0.
    RECT r{Shot.Width(), Shot.Height(), 0, 0};
    for (int y = 0; y < Shot.Height(); ++y)
        for (int x = 0; x < Shot.Width(); ++x) {
            TColor c = Shot.Pixel(x, y);
            // A TColor keeps red in its lowest byte, then green, then blue, so clRed reaches Match
            // as (255, 0, 0).
            if (Match(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF)) {
                r.left = std::min<LONG>(r.left, x);
                r.top = std::min<LONG>(r.top, y);
                // Right and bottom are exclusive, as in any RECT, so right minus left is the width
                // in pixels.
                r.right = std::max<LONG>(r.right, x + 1);
                r.bottom = std::max<LONG>(r.bottom, y + 1);
            }
        }
    return r;
}

// The image's pixels (red, as the theme may lighten or blend it) and the caption's (dark).
RECT RedBounds(const TBitmap& Shot)
{
    // Red blended half with white, about (255, 127, 127), still counts; white itself fails on
    // green and blue.
    return BoundsWhere(Shot, [](int R, int G, int B) { return R > 180 && G < 140 && B < 140; });
}
// Looks at the whole shot, so a dark border or arrow widens the result as much as the caption
// does. The limit is a sum: grey 66 (198) counts, grey 67 (201) does not.
RECT DarkBounds(const TBitmap& Shot)
{
    return BoundsWhere(Shot, [](int R, int G, int B) { return R + G + B < 200; });
}

// The face the theme paints for an item over the host form's colour, as the oracle.
std::unique_ptr<TBitmap> ThemeFace(int W, int H, const TThemeItemInfo& Item)
{
    // The form's colour goes down first because a face may leave pixels unpainted, as the idle
    // flat one does, and there the real button shows its parent.
    auto face = FilledBitmap(W, H, harness::HostForm()->Color());
    Nexus->ActiveTheme()->PaintButtonFace(face->Canvas(), RECT{0, 0, W, H}, Item);
    return face;
}

// One row of the state table: Set brings a new button into the state through its own interface and
// real messages, while Item describes the same state to the theme directly. The test holds when
// both lead to the same pixels.
struct TButtonState
{
    const char* Name;
    std::function<void(TThmButton* B, Buttons& T)> Set;
    TThemeItemInfo Item; // what the theme is asked to paint
};

TEST_F(Buttons, PaintsEveryStateOnBothRoads)
{
    const int W = 80, H = 24;
    // The defaults describe an idle, enabled flat button, so each row names only what differs:
    // flat(hvHot, 1) is hot and pushed, flat(hvNone, 0, 0, 0) is disabled.
    auto flat = [](int32_t Hover = hvNone, uint8_t Pushed = 0, uint8_t Checked = 0, uint8_t Enabled = 1) {
        return ThemeItem(vkToolbar, Enabled, Hover, Pushed, Checked, 0, 0, ioToolbarStyle | ioWindowActive);
    };
    // The focused row expects the same item as the normal idle one: focus changes none of the six
    // probed points, and its rectangle is checked on its own after the loop.
    const std::vector<TButtonState> states = {
        {"flat idle", [](TThmButton* b, Buttons&) { b->SetButtonStyle(bsFlat); }, flat()},
        {"normal idle", [](TThmButton*, Buttons&) {}, ThemeItem(vkToolbar | vkButtonLook)},
        {"flat hot", [](TThmButton* b, Buttons&) {
             b->SetButtonStyle(bsFlat);
             ThemedButtons::MoveOnto(b, 5, 5);
         }, flat(hvHot)},
        {"flat pushed", [](TThmButton* b, Buttons&) {
             b->SetButtonStyle(bsFlat);
             ThemedButtons::MoveOnto(b, 5, 5);
             SendMessageA(b->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
         }, flat(hvHot, 1)},
        {"checked group button", [](TThmButton* b, Buttons&) {
             b->SetButtonStyle(bsFlat);
             b->SetGroupIndex(1);
             b->SetChecked(true);
         }, flat(hvNone, 0, 1)},
        {"disabled", [](TThmButton* b, Buttons&) {
             b->SetButtonStyle(bsFlat);
             b->SetEnabled(false);
         }, flat(hvNone, 0, 0, 0)},
        {"focused", [](TThmButton* b, Buttons&) { b->SetFocus(); }, ThemeItem(vkToolbar | vkButtonLook)},
    };
    for (const TThemeRoad& road : kThemeRoads) {
        TakeThemeRoad(road);
        for (const TButtonState& state : states) {
            SCOPED_TRACE(std::string(road.Name) + ", " + state.Name);
            // Every button here sits at the same place, so a cursor left there by a hot or pushed
            // state would make the next button hot as well.
            ParkCursor();
            TThmButton* b = NewButton("", 10, 10, W, H);
            // AutoSize has already shrunk the button, whose caption is empty, so it is switched
            // off and the bounds are set again; otherwise the shot would not match the W x H face.
            b->SetAutoSize(false);
            b->SetBounds(10, 10, W, H);
            harness::Pump();
            state.Set(b, *this);
            harness::Pump();
            auto shot = harness::CaptureClient(b->Handle());
            harness::SavePng(*shot, std::string("button-") + road.Name + "-" + state.Name + ".png");
            auto face = ThemeFace(W, H, state.Item);
            // Two opposite corners, a point one pixel inside the left, top and right edges, and
            // the centre, which is bare face because there is no caption.
            for (POINT p : {POINT{0, 0}, POINT{W - 1, H - 1}, POINT{1, H / 2}, POINT{W / 2, 1}, POINT{W / 2, H / 2},
                            POINT{W - 2, H / 2}})
                EXPECT_EQ(shot->Pixel(p.x, p.y), face->Pixel(p.x, p.y)) << p.x << "," << p.y;
            // Checked against the form's colour and not the oracle, which comes from the same
            // theme code and would agree even if both painted a face here.
            if (std::string(state.Name) == "flat idle")
                for (POINT p : {POINT{0, 0}, POINT{W - 1, H - 1}, POINT{0, H / 2}})
                    EXPECT_EQ(shot->Pixel(p.x, p.y), harness::Rgb(form->Color()));
            if (std::string(state.Name) == "checked group button" && road.Classic)
                EXPECT_NE(shot->Pixel(W / 2, H / 2), shot->Pixel(W / 2 + 1, H / 2)); // dithered
            delete b;
        }
        // Focused: the black focus rectangle two pixels inside, its dots the face inverted.
        TThmButton* b = NewButton("", 10, 10, W, H);
        b->SetAutoSize(false);
        b->SetBounds(10, 10, W, H);
        b->SetFocus();
        harness::Pump();
        auto shot = harness::CaptureClient(b->Handle());
        auto face = ThemeFace(W, H, ThemeItem(vkToolbar | vkButtonLook));
        int dots = 0;
        // Row 2 holds the top edge of the focus rectangle. It is dotted, so about half of the 76
        // pixels from x = 2 to 77 should be inverted; more than 25 are asked for, which leaves
        // room for where the dots start.
        for (int x = 2; x < W - 2; ++x)
            dots += shot->Pixel(x, 2) == (face->Pixel(x, 2) ^ 0xFFFFFFu);
        EXPECT_GT(dots, (W - 4) / 3) << road.Name;
        // One row further out the face is untouched, so the rectangle begins at 2 and not at 1.
        EXPECT_EQ(shot->Pixel(W / 2, 1), face->Pixel(W / 2, 1)) << road.Name;
        delete b;
    }
    TakeThemeRoad(kThemeRoads[0]);
}

TEST_F(Buttons, LayoutsPlaceTheImageBesideTheCaption)
{
    auto images = RedImages();
    struct Case
    {
        TThmButtonLayout Layout;
        const char* Name;
    };
    for (const TThemeRoad& road : kThemeRoads) {
        TakeThemeRoad(road);
        for (const Case& c : {Case{blGlyphLeft, "left"}, Case{blGlyphTop, "top"}, Case{blGlyphRight, "right"},
                              Case{blGlyphBottom, "bottom"}}) {
            SCOPED_TRACE(std::string(road.Name) + ", " + c.Name);
            // AutoSize stays on, so the height of 24 is only a request. Beside the caption the
            // image needs 16 + 2 * 4 = 24; above or below it, at least 16 + 4 + 8 = 28 before the
            // text is counted, so the button has to grow.
            TThmButton* b = NewButton("WWW", 10, 10, 120, 24);
            b->SetImages(images.get());
            b->SetImageIndex(0);
            b->SetLayout(c.Layout);
            harness::Pump();
            auto shot = harness::CaptureClient(b->Handle());
            harness::SavePng(*shot, std::string("button-layout-") + road.Name + "-" + c.Name + ".png");
            RECT image = RedBounds(*shot);
            // An exact 16 x 16 shows that the image is whole and unscaled and that nothing else in
            // the shot passes for red; the comparisons below rest on that.
            ASSERT_EQ(image.right - image.left, 16);
            ASSERT_EQ(image.bottom - image.top, 16);
            RECT text = DarkBounds(*shot);
            ASSERT_LT(text.left, text.right);
            // The first rectangle's far edge is exclusive, so a strict "less than" means at least
            // one empty column or row between image and caption.
            switch (c.Layout) {
            case blGlyphLeft: EXPECT_LT(image.right, text.left); break;
            case blGlyphRight: EXPECT_LT(text.right, image.left); break;
            case blGlyphTop: EXPECT_LT(image.bottom, text.top); break;
            case blGlyphBottom: EXPECT_LT(text.bottom, image.top); break;
            }
            // The height leaves BorderSize round the image.
            EXPECT_GE(b->Height(), c.Layout == blGlyphLeft || c.Layout == blGlyphRight ? 16 + 8 : 16 + 4 + 8);
            delete b;
        }
    }
    TakeThemeRoad(kThemeRoads[0]);
}

TEST_F(Buttons, DropDownPartsAndEmptyCaptionHeight)
{
    auto* menu = new TPopupMenu(form);
    auto* item = new TMenuItem(menu);
    item->SetCaption("Item");
    menu->Items()->Add(item);
    TThmTheme& theme = *Nexus->ActiveTheme();
    for (const TThemeRoad& road : kThemeRoads) {
        TakeThemeRoad(road);
        SCOPED_TRACE(road.Name);
        TThmButton* b = NewButton("", 10, 10, 80, 24);
        EXPECT_EQ(b->Height(), 16); // an empty caption without images
        b->SetAutoSize(false);
        b->SetBounds(10, 10, 80, 24);
        b->SetDropDownMenu(menu);
        b->SetDropDownCombo(true);
        harness::Pump();
        auto combo = harness::CaptureClient(b->Handle());
        harness::SavePng(*combo, std::string("button-combo-") + road.Name + ".png");
        // The width of the split part, measured from the button's right edge.
        const int split = theme.GetIntegerMetric(10);
        TThemeItemInfo main = ThemeItem(vkToolbar | vkButtonLook, 1, 0, 0, 0, spMain);
        TThemeItemInfo part = ThemeItem(vkToolbar | vkButtonLook, 1, 0, 0, 0, spDropDown);
        auto oracle = FilledBitmap(80, 24, form->Color());
        // The two faces meet at x = 80 - split without overlapping: that column is the first of
        // the drop-down part, the one before it the last of the main part. The probes below
        // include both, so a split one pixel off shows up.
        theme.PaintButtonFace(oracle->Canvas(), RECT{80 - split, 0, 80, 24}, part);
        theme.PaintButtonFace(oracle->Canvas(), RECT{0, 0, 80 - split, 24}, main);
        for (POINT p : {POINT{0, 0}, POINT{80 - split - 1, 12}, POINT{80 - split, 0}, POINT{79, 23}, POINT{40, 1}})
            EXPECT_EQ(combo->Pixel(p.x, p.y), oracle->Pixel(p.x, p.y)) << p.x << "," << p.y;

        // Without the split part, the arrow inside the border, its metric wide.
        b->SetDropDownCombo(false);
        harness::Pump();
        auto arrow = harness::CaptureClient(b->Handle());
        harness::SavePng(*arrow, std::string("button-arrow-") + road.Name + ".png");
        auto glyph = ThemeFace(80, 24, ThemeItem(vkToolbar | vkButtonLook));
        // With a border of 4 the arrow's area ends at x = 76 and runs from y = 4 to 20, which is
        // 16 rows of the 24.
        theme.PaintDropDownGlyph(glyph->Canvas(), RECT{80 - 4 - theme.GetIntegerMetric(20), 4, 80 - 4, 20},
                                 ThemeItem(vkToolbar | vkButtonLook));
        // Matching pixels are counted so that a mismatch gives one failure with a number. Every
        // pixel of the area must match: a metric of 8 would ask for 8 * 16 = 128.
        int same = 0;
        for (int y = 4; y < 20; ++y)
            for (int x = 80 - 4 - theme.GetIntegerMetric(20); x < 76; ++x)
                same += arrow->Pixel(x, y) == glyph->Pixel(x, y);
        EXPECT_EQ(same, theme.GetIntegerMetric(20) * 16);
        // Two blank areas would match as well, so something dark must be in the shot; right stays
        // 0 when nothing is.
        EXPECT_NE(DarkBounds(*arrow).right, 0);
        delete b;
    }
    TakeThemeRoad(kThemeRoads[0]);
}

TEST_F(Buttons, PaintingEveryStateKeepsTheGdiObjectCount)
{
    auto images = RedImages();
    auto* menu = new TPopupMenu(form);
    TThmButton* b = NewButton("&Go", 10, 10, 100, 30);
    b->SetImages(images.get());
    b->SetImageIndex(0);
    b->SetGroupIndex(2);
    harness::Pump();
    // These are steps on one button, not separate states: each builds on what the earlier ones
    // left. The button is enabled again before SetFocus, as a disabled window cannot take the
    // focus.
    const std::vector<std::function<void()>> states = {
        [&] { b->SetButtonStyle(bsFlat); },
        [&] { MoveOnto(b, 5, 5); },
        [&] { b->SetChecked(true); },
        [&] { b->SetEnabled(false); },
        [&] { b->SetEnabled(true); b->SetFocus(); },
        [&] { b->SetLayout(blGlyphTop); },
        [&] { b->SetDropDownMenu(menu); },
        [&] { b->SetDropDownCombo(true); },
    };
    // A first round before counting, so that objects created once and then kept are already in the
    // number.
    for (auto& set : states)
        set();
    harness::Pump();
    const int before = harness::GdiObjectCount();
    for (int i = 0; i < 500; ++i) {
        // 500 passes are 62 full rounds of the eight steps and four more, so each step is painted
        // at least 62 times and even a leak in a single state adds up.
        states[i % states.size()]();
        // Erases and paints at once; plain invalidation would let Windows merge many passes into
        // one paint.
        RedrawWindow(b->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    }
    harness::Pump();
    EXPECT_EQ(harness::GdiObjectCount(), before);
}

TEST_F(Buttons, GroupsCheckOneAtATime)
{
    // Without a group index a button does not work as a toggle and is unchecked after the click.
    TThmButton* lone = NewButton("Lone", 10, 10);
    lone->SetChecked(true);
    harness::Click(lone->Handle(), 5, 5);
    EXPECT_FALSE(lone->Checked());

    std::vector<TThmButton*> group;
    for (int i = 0; i < 3; ++i) {
        group.push_back(NewButton("G" + std::to_string(i), 10 + 90 * i, 50));
        group.back()->SetGroupIndex(7);
    }
    // One digit per button in group order, so "001" means that only the third is checked.
    auto checked = [&] {
        std::string s;
        for (TThmButton* b : group)
            s += b->Checked() ? '1' : '0';
        return s;
    };
    harness::Click(group[0]->Handle(), 5, 5);
    EXPECT_EQ(checked(), "100");
    harness::Click(group[2]->Handle(), 5, 5);
    EXPECT_EQ(checked(), "001");
    harness::Click(group[2]->Handle(), 5, 5); // a checked button stays checked
    EXPECT_EQ(checked(), "001");
    // Checking from code releases the others just as a click does.
    group[1]->SetChecked(true);
    EXPECT_EQ(checked(), "010");

    group[1]->SetAllowAllUnchecked(true); // passed to the whole group
    for (TThmButton* b : group)
        EXPECT_TRUE(b->AllowAllUnchecked());
    // The same click on a checked button that changed nothing above now unchecks it.
    harness::Click(group[1]->Handle(), 5, 5);
    EXPECT_EQ(checked(), "000");
}

TEST_F(Buttons, DropDownComboClicksLeftAndOpensOnItsPart)
{
    auto* menu = new TPopupMenu(form);
    auto* item = new TMenuItem(menu);
    item->SetCaption("Item");
    menu->Items()->Add(item);
    TThmButton* b = NewButton("Combo", 10, 10, 100, 24);
    b->SetDropDownMenu(menu);
    b->SetDropDownCombo(true);
    int clicks = 0, dropDowns = 0;
    b->SetOnClick([&](TObject*) { ++clicks; });
    b->SetOnDropDown([&](TObject*, bool& allow) {
        ++dropDowns;
        allow = dropDowns == 1; // a second drop-down would leave a menu open
    });
    harness::Pump();

    harness::Click(b->Handle(), 10, 10);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(dropDowns, 0);

    // A press on the split part opens the menu under the button; a second press on the button
    // and one on another window are queued while it is open.
    auto* other = NewButton("Other", 10, 60);
    int otherPresses = 0;
    other->SetOnMouseDown([&](TObject*, TMouseButton, TShiftState, int, int) { ++otherPresses; });
    harness::Pump();
    // Three pixels from the right edge, well within the split part; the click at x = 10 above hit
    // the main part.
    const int x = 100 - 3;
    RECT menuRect{};
    bool queued = false;
    // Declared before it is assigned because the action captures it by reference in order to post
    // itself again.
    std::unique_ptr<harness::LoopAction> inMenu;
    int polls = 0;
    inMenu = std::make_unique<harness::LoopAction>([&] {
        HWND popup = harness::PopupMenuWindow();
        if (!popup) {
            // The menu may not be up yet, so it looks again every 10 ms, for about two seconds at
            // most; after that queued stays false and the test reports it.
            if (++polls < 200) {
                Sleep(10);
                inMenu->Post();
            }
            return;
        }
        GetWindowRect(popup, &menuRect);
        // Posted, not sent: a sent message would reach the window at once, while these wait in the
        // queue behind the open menu, as a user's quick clicks would.
        PostMessageA(b->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, 10));
        PostMessageA(b->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(x, 10));
        PostMessageA(other->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
        PostMessageA(other->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
        queued = true;
        // Comes last, so that the menu's rectangle has been read and all four messages are waiting
        // when the menu closes.
        EndMenu();
    });
    // Posted before the click, because the click does not return until the menu has closed; only
    // the menu's own message loop can run the action.
    inMenu->Post();
    harness::Click(b->Handle(), x, 10);
    harness::Pump();
    EXPECT_TRUE(queued);
    // Still 1 although a second press on the split part was queued: the button dropped that press,
    // while the one on the other button got through.
    EXPECT_EQ(dropDowns, 1);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(otherPresses, 1);
    POINT corner{0, b->Height()};
    ClientToScreen(b->Handle(), &corner);
    EXPECT_EQ(menuRect.left, corner.x);
    EXPECT_EQ(menuRect.top, corner.y);
    EXPECT_EQ(menu->PopupComponent(), b);
    EXPECT_FALSE(b->Pushed());

    // Freed, the menu is forgotten.
    delete menu;
    EXPECT_EQ(b->DropDownMenu(), nullptr);
}

TEST_F(Buttons, RepeatingClicksWhileHeld)
{
    TThmButton* b = NewButton("Repeat", 10, 10);
    b->SetRepeating(true);
    // Delay and interval differ, so the timer's Interval tells which phase it is in: 150 until the
    // first repeat, 50 afterwards.
    b->SetRepeatDelay(150);
    b->SetRepeatInterval(50);
    int clicks = 0;
    b->SetOnClick([&](TObject*) { ++clicks; });
    harness::Pump();
    MoveOnto(b, 5, 5);
    SendMessageA(b->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    EXPECT_EQ(clicks, 1); // at the press
    // The timer exists only while the button is held: the press creates it and the release frees
    // it.
    ASSERT_NE(b->RepeatTimer(), nullptr);
    EXPECT_EQ(b->RepeatTimer()->Interval(), 150u);
    EXPECT_TRUE(PumpUntil([&] { return clicks >= 2; }));
    EXPECT_EQ(b->RepeatTimer()->Interval(), 50u);
    EXPECT_TRUE(PumpUntil([&] { return clicks >= 4; }));
    SendMessageA(b->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    EXPECT_EQ(b->RepeatTimer(), nullptr);
    // The 300 ms that follow are six repeat intervals, time enough for a timer still running to
    // add clicks.
    const int released = clicks;
    PumpFor(300);
    EXPECT_EQ(clicks, released);
}

TEST_F(Buttons, MarginBandIsTransparentToTheMouse)
{
    TThmButton* b = NewButton("M", 10, 10, 80, 40);
    b->SetAutoSize(false);
    b->SetBounds(10, 10, 80, 40);
    b->Margins()->SetLeft(6);
    harness::Pump();
    // With a left margin of 6, x = 3 falls in the band and x = 20 on the button proper. Both
    // become screen coordinates, which WM_NCHITTEST and WindowFromPoint expect.
    POINT band{3, 20}, inside{20, 20};
    ClientToScreen(b->Handle(), &band);
    ClientToScreen(b->Handle(), &inside);
    EXPECT_EQ(SendMessageA(b->Handle(), WM_NCHITTEST, 0, MAKELPARAM(band.x, band.y)), HTTRANSPARENT);
    EXPECT_EQ(SendMessageA(b->Handle(), WM_NCHITTEST, 0, MAKELPARAM(inside.x, inside.y)), HTCLIENT);
    // WindowFromPoint relies on the same hit test: on HTTRANSPARENT it goes on to the window
    // beneath in the same thread, here the form.
    EXPECT_EQ(WindowFromPoint(band), form->Handle());
    EXPECT_EQ(WindowFromPoint(inside), b->Handle());
}

TEST_F(Buttons, DoubleClickIsASecondPressThenOnDblClick)
{
    TThmButton* b = NewButton("D", 10, 10);
    std::vector<std::string> events;
    b->SetOnClick([&](TObject*) { events.push_back("click"); });
    b->SetOnDblClick([&](TObject*) { events.push_back("dblclick"); });
    harness::Pump();
    harness::Click(b->Handle(), 5, 5, true);
    // OnDblClick falls between the two clicks, so code handling both events has already seen one
    // click when it arrives.
    EXPECT_EQ(events, (std::vector<std::string>{"click", "dblclick", "click"}));
}

TEST_F(Buttons, PublishedDefaults)
{
    TThmButton* b = NewButton("", 0, 0);
    EXPECT_EQ(b->Alignment(), taCenter);
    EXPECT_EQ(b->BorderSize(), 4);
    EXPECT_EQ(b->GlyphSpacing(), 4);
    EXPECT_EQ(b->RepeatDelay(), 400);
    EXPECT_EQ(b->RepeatInterval(), 100);
    EXPECT_TRUE(b->SmartFocus());
    EXPECT_TRUE(b->SpaceClicks());
    EXPECT_TRUE(b->TabStop());
    EXPECT_TRUE(b->AutoSize());
    EXPECT_TRUE(b->ShowAccelChar());
    EXPECT_EQ(b->ButtonStyle(), bsNormal);
    EXPECT_EQ(b->Layout(), blGlyphLeft);
    EXPECT_EQ(b->Wrapping(), twNone);
    EXPECT_EQ(b->Color(), clNone);
    EXPECT_FALSE(b->ParentColor());
    EXPECT_TRUE(b->DoubleBuffered());
    EXPECT_EQ(b->ImeMode(), imClose); // a double-byte system
    // Both bits are masked but only CS_HREDRAW may be set: a change of width repaints the whole
    // button, a change of height alone does not.
    EXPECT_EQ(GetClassLongA(b->Handle(), GCL_STYLE) & (CS_HREDRAW | CS_VREDRAW), static_cast<DWORD>(CS_HREDRAW));
    std::vector<std::string> names;
    for (const TPropInfo& p : b->PublishedProperties())
        names.push_back(p.Name);
    // The listed names must all be present; further published properties do not fail the test.
    for (const char* name : {"Alignment", "AllowAllUnchecked", "BorderSize", "ButtonStyle", "Checked", "DropDownCombo",
                             "GlyphSpacing", "GroupIndex", "ImageIndex", "Layout", "Margins", "ModalResult",
                             "Repeating", "RepeatDelay", "RepeatInterval", "ShowAccelChar", "SmartFocus", "Wrapping",
                             "Default", "Cancel", "Caption", "TabStop", "AutoSize"})
        EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
}

} // namespace thmbutton
