// The themed label, edit and memo on real windows: the label against the framework's, its theme
// colour over a striped parent, embossed when disabled; the edit's and memo's hot rules and
// their two border rings on both roads, their repaint after a colour change and their GDI
// balance.
#include "ui/theme/ThmTovikLabel.h"
#include "ui/theme/TovikThmEdit.h"
#include "ui/theme/TovikThmFunctions.h"
#include "ui/theme/TovikThmMemo.h"

#include "ThemedButtonFixture.h"

namespace tovik {

// Gives the tests below two tools: Shot turns a live control into a bitmap, and CountColour
// searches that bitmap for a colour.
class TovikControls : public ThemedButtons
{
protected:
    // Returns the client area as it looks after a complete repaint. RDW_UPDATENOW paints before
    // RedrawWindow returns, and the pump then lets posted messages finish, so a property set just
    // before the call already shows in the bitmap.
    static std::unique_ptr<TBitmap> Shot(TWinControl* Control)
    {
        RedrawWindow(Control->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_UPDATENOW);
        harness::Pump();
        return harness::CaptureClient(Control->Handle());
    }
    static int CountColour(const TBitmap& Bitmap, TColor Colour)
    {
        int n = 0;
        for (int y = 0; y < Bitmap.Height(); ++y)
            for (int x = 0; x < Bitmap.Width(); ++x)
                n += Bitmap.Pixel(x, y) == harness::Rgb(Colour);
        return n;
    }
};

TEST_F(TovikControls, LabelWithoutThemeColourPaintsAsTheFrameworksLabel)
{
    for (bool enabled : {true, false}) {
        auto* plain = new TLabel(nullptr);
        auto* themed = new TThmTovikLabel(nullptr);
        int y = 10;
        for (TLabel* label : {plain, static_cast<TLabel*>(themed)}) {
            label->SetParent(form);
            label->SetCaption("表ソア &Label");
            label->Font()->SetName("MS UI Gothic");
            label->SetEnabled(enabled);
            label->SetBounds(10, y, label->Width(), label->Height());
            y += 40;
        }
        themed->SetThmColorCaption(false);
        // The loop below walks both bitmaps by the plain label's size, so unequal sizes have to
        // end the test here.
        ASSERT_EQ(plain->Width(), themed->Width());
        ASSERT_EQ(plain->Height(), themed->Height());
        auto a = Shot(plain);
        auto b = Shot(themed);
        int differ = 0;
        for (int py = 0; py < a->Height(); ++py)
            for (int px = 0; px < a->Width(); ++px)
                differ += a->Pixel(px, py) != b->Pixel(px, py);
        EXPECT_EQ(differ, 0) << (enabled ? "enabled" : "disabled");
        // Two blank bitmaps would also differ in nothing. Finding the text colour in the plain
        // label proves that text was drawn: clWindowText when enabled, clBtnShadow when disabled.
        EXPECT_GT(CountColour(*a, enabled ? clWindowText : clBtnShadow), 0);
        delete plain;
        delete themed;
    }
}

TEST_F(TovikControls, LabelDrawsTheThemeColourOverItsParentsBackground)
{
    for (const TThemeRoad& road : kThemeRoads) {
        SCOPED_TRACE(road.Name);
        TakeThemeRoad(road);
        auto* parent = new TStripedParent(nullptr);
        parent->SetParent(form);
        parent->SetBounds(0, 0, 300, 100);
        auto* label = new TThmTovikLabel(nullptr);
        label->SetParent(parent);
        label->SetCaption("MMMM 表");
        // Automatic sizing is off so that the label keeps the 40 rows set next and leaves bare
        // rows below its text. Its row 20 lies on parent row 50, and 50 / 4 = 12 is even, so red;
        // its row 22 lies on 52, and 52 / 4 = 13 is odd, so blue.
        label->SetAutoSize(false);
        label->SetBounds(20, 30, 120, 40);
        auto shot = Shot(label);
        harness::SavePng(*shot, std::string("tovik-label-") + (road.Classic ? "classic" : "styles") + ".png");
        EXPECT_GT(CountColour(*shot, GetLabelTextColor(true, false)), 10);
        // Below the line of text, row y of the label lies on row 30 + y of the parent.
        for (int y = 20; y < 40; ++y)
            EXPECT_EQ(shot->Pixel(60, y), harness::Rgb(((30 + y) / 4) % 2 ? clBlue : clRed)) << "row " << y;

        label->SetEnabled(false);
        auto disabled = Shot(label);
        EXPECT_GT(CountColour(*disabled, clBtnShadow), 10);
        // The enabled colour has to be gone once the label is disabled, except where the theme
        // makes it equal to the disabled colour or to clBtnShadow; then it must still be found.
        EXPECT_EQ(CountColour(*disabled, GetLabelTextColor(true, false)) > 0,
                  GetLabelTextColor(false, false) == GetLabelTextColor(true, false) ||
                      clBtnShadow == GetLabelTextColor(true, false));
        delete parent;
    }
}

TEST_F(TovikControls, EmptyCaptionAndLoneAmpersandMeasureOneLine)
{
    auto* label = new TThmTovikLabel(nullptr);
    label->SetParent(form);
    label->SetCaption("A");
    // The height of one line, taken from a caption with a visible letter, is the yardstick for the
    // two captions that have no letter to show.
    const int line = label->Height();
    ASSERT_GT(line, 0);
    for (const char* caption : {"", "&"}) {
        label->SetCaption(caption);
        EXPECT_EQ(label->Height(), line) << '"' << caption << '"';
        EXPECT_GT(label->Width(), 0) << '"' << caption << '"';
    }
    label->SetWordWrap(true);
    label->SetWidth(60);
    label->SetCaption("ソ表ア ソ表ア ソ表ア ソ表ア");
    EXPECT_EQ(label->Width(), 60);
    EXPECT_GE(label->Height(), 2 * line);
    delete label;
}

enum class TFrame { Normal, Hot };

// One control's history and its expected end. Hot and Frame are separate since they can disagree:
// a focused memo has a hot frame while Hot() is false, and a disabled memo under the mouse reports
// Hot() true with a normal frame.
struct TTovikCase
{
    const char* Name;
    bool Memo;
    // e mouse enters, l mouse leaves, f focus arrives, x focus leaves, c capture taken,
    // d disabled
    const char* Events;
    bool Hot;
    TFrame Frame;
};

// The edit and the memo follow different rules for the same events. Focus alone makes the edit hot
// but not the memo, and after "ecl" the edit that holds the capture stays hot while the memo has
// cooled down. In "rfel" the mouse leaving clears the flag of the read-only edit, yet the focus
// keeps its hot frame.
const TTovikCase kTovikCases[] = {
    {"edit idle", false, "", false, TFrame::Normal},
    {"edit mouse enters", false, "e", true, TFrame::Hot},
    {"edit mouse enters and leaves", false, "el", false, TFrame::Normal},
    {"edit focused", false, "f", true, TFrame::Hot},
    {"edit focus leaves", false, "fx", false, TFrame::Normal},
    {"read-only edit keeps hot with the focus", false, "rfel", false, TFrame::Hot},
    {"edit holding the capture", false, "ecl", true, TFrame::Hot},
    {"disabled edit", false, "de", false, TFrame::Normal},
    {"memo mouse enters", true, "e", true, TFrame::Hot},
    {"memo mouse enters and leaves", true, "el", false, TFrame::Normal},
    {"memo focused", true, "f", false, TFrame::Hot},
    {"memo focus leaves", true, "fx", false, TFrame::Normal},
    {"memo holding the capture", true, "ecl", false, TFrame::Normal},
    {"disabled memo", true, "de", true, TFrame::Normal},
};

// Drives a real edit or memo through a string of events with Run, then reads the result from the
// flag with HotOf and from the screen with Rings. A test has to set other before an x event,
// because Run moves the focus there.
class TovikFrames : public TovikControls
{
protected:
    TWinControl* NewControl(bool Memo)
    {
        TWinControl* control = Memo ? static_cast<TWinControl*>(new TThmTovikMemo(nullptr)) : new TThmTovikEdit(nullptr);
        control->SetParent(form);
        control->SetBounds(20, 20, 150, Memo ? 60 : 21);
        control->SetText("ソ表ア");
        return control;
    }
    // Tries the memo first and takes anything else for the themed edit, so it may be given only
    // what NewControl returns; for another control the second cast would be null.
    static bool HotOf(TWinControl* Control)
    {
        if (auto* memo = dynamic_cast<TThmTovikMemo*>(Control))
            return memo->Hot();
        return dynamic_cast<TThmTovikEdit*>(Control)->Hot();
    }
    void Run(TWinControl* Control, const std::string& Events)
    {
        for (char e : Events) {
            switch (e) {
            case 'e': MoveOnto(Control, 10, 10); break;
            // The cursor is moved away before the message is sent, so a handler that asks where
            // the mouse is finds it outside.
            case 'l':
                ParkCursor();
                SendMessageA(Control->Handle(), WM_MOUSELEAVE, 0, 0);
                break;
            case 'f': SetFocus(Control->Handle()); break;
            case 'x': SetFocus(other->Handle()); break;
            case 'c': SetCapture(Control->Handle()); break;
            case 'd': Control->SetEnabled(false); break;
            case 'r': dynamic_cast<TCustomEdit*>(Control)->SetReadOnly(true); break;
            default: break;
            }
            harness::Pump();
        }
    }
    // The two border rings at the middle of the top edge, as on the screen.
    static std::pair<TColor, TColor> Rings(TWinControl* Control)
    {
        auto shot = harness::CaptureWindow(Control->Handle());
        const int x = shot->Width() / 2;
        return {shot->Pixel(x, 0), shot->Pixel(x, 1)};
    }
    // What the hot frame paints into a window of Control's size over the parent's colour.
    static std::pair<TColor, TColor> HotRings(TWinControl* Control)
    {
        // The expected rings come from PaintHotEditFrame itself, so the comparison proves that the
        // control wears this frame when hot, not what the frame looks like.
        TBitmap bitmap(Control->Width(), Control->Height());
        FillRectColor(bitmap.Canvas()->Handle(), RECT{0, 0, Control->Width(), Control->Height()}, clBtnFace);
        TovikThmFunctions::PaintHotEditFrame(bitmap.Canvas(), RECT{0, 0, Control->Width(), Control->Height()}, true,
                                             true, false);
        const int x = Control->Width() / 2;
        return {bitmap.Pixel(x, 0), bitmap.Pixel(x, 1)};
    }

    TEdit* other = nullptr;
};

TEST_F(TovikFrames, HotRulesAndFramesOnBothRoads)
{
    other = new TEdit(nullptr);
    other->SetParent(form);
    other->SetBounds(250, 200, 60, 21);
    for (const TThemeRoad& road : kThemeRoads) {
        TakeThemeRoad(road);
        for (const TTovikCase& c : kTovikCases) {
            SCOPED_TRACE(std::string(road.Name) + ": " + c.Name);
            // The focus starts on the plain edit, so a case without an f event begins and ends
            // with the control unfocused.
            SetFocus(other->Handle());
            TWinControl* control = NewControl(c.Memo);
            harness::Pump();
            Run(control, c.Events);
            EXPECT_EQ(HotOf(control), c.Hot);
            // Unlike Shot, this leaves out RDW_FRAME, so the call does not ask for the border to
            // be repainted along with the client area.
            RedrawWindow(control->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
            harness::Pump();
            const auto [outer, inner] = Rings(control);
            if (c.Frame == TFrame::Normal) {
                EXPECT_EQ(outer, harness::Rgb(clBtnFace));
                EXPECT_EQ(inner, harness::Rgb(Theme().ToolbarColor()));
            } else if (road.Classic) {
                EXPECT_EQ(harness::CaptureWindow(control->Handle())->Pixel(0, 0), harness::Rgb(clBtnShadow));
            } else {
                const auto hot = HotRings(control);
                EXPECT_EQ(outer, hot.first);
                EXPECT_EQ(inner, hot.second);
            }
            if (GetCapture() == control->Handle())
                ReleaseCapture();
            delete control;
            harness::Pump();
        }
    }
}

TEST_F(TovikFrames, ColourChangeRepaintsAndPaintsLeaveNoGdiObjects)
{
    other = new TEdit(nullptr);
    other->SetParent(form);
    other->SetBounds(250, 200, 60, 21);
    TWinControl* edit = NewControl(false);
    TWinControl* memo = NewControl(true);
    memo->SetTop(60);
    harness::Pump();
    // A border painted over by hand comes back after the manager's colour change.
    for (TWinControl* control : {edit, memo}) {
        HDC dc = GetWindowDC(control->Handle());
        FillRectColor(dc, RECT{0, 0, control->Width(), 2}, clLime);
        ReleaseDC(control->Handle(), dc);
    }
    // The message goes to the manager's window and not to the two controls, so the repaint has to
    // reach them through the manager.
    SendMessageA(ThemeManager->Handle(), WM_SYSCOLORCHANGE, 0, 0);
    harness::Pump();
    for (TWinControl* control : {edit, memo})
        EXPECT_EQ(Rings(control).second, harness::Rgb(Theme().ToolbarColor())) << control->ClassName();

    for (TWinControl* control : {edit, memo})
        for (const char* events : {"", "e", "f"}) {
            // The events run before the first count, so objects made on entering the state belong
            // to the baseline. Equality after 500 paints then means that painting keeps none: one
            // lost per paint would show as 500.
            Run(control, events);
            const int before = harness::GdiObjectCount();
            for (int i = 0; i < 500; ++i) {
                InvalidateRect(control->Handle(), nullptr, TRUE);
                UpdateWindow(control->Handle());
            }
            EXPECT_EQ(harness::GdiObjectCount(), before) << control->ClassName() << " '" << events << "'";
            Run(control, "lx");
        }
}

} // namespace tovik
