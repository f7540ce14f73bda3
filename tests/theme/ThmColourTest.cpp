#include "ui/theme/Thm.h"
#include "ui/theme/ThmThemes.h"

#include "framework/Controls.h"
#include "framework/Forms.h"

#include "ThemeFixture.h"
#include "WindowHarness.h"
#include "toolbar/DockFixtures.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace colour_test {

using ThmColour = ThemedLayer;

// A control that answers the themed containers' questions when told to, records the
// WM_ERASEBKGND requests it gets and may leave them unanswered.
class TColourAnswering : public TCustomControl
{
public:
    explicit TColourAnswering(TComponent* Owner) : TCustomControl(Owner) { SetBounds(10, 10, 40, 30); }
    bool Answers = false;
    TColor Effective = clNone;
    int32_t ViewKind = 0;
    LRESULT EraseResult = -1; // -1: the framework's own erase
    std::vector<std::pair<WPARAM, LPARAM>> Erases;

protected:
    void WndProc(TMessage& Message) override
    {
        if (Answers && Message.Msg == WM_GETEFFECTIVECOLOR) {
            Message.WParam = static_cast<WPARAM>(Effective);
            Message.Result = 1;
            return;
        }
        if (Answers && Message.Msg == WM_GETVIEWKIND) {
            Message.Result = ViewKind;
            return;
        }
        if (Message.Msg == WM_ERASEBKGND) {
            Erases.push_back({Message.WParam, Message.LParam});
            if (EraseResult >= 0) {
                Message.Result = EraseResult;
                return;
            }
        }
        TCustomControl::WndProc(Message);
    }
};

// A bitmap of the child's size in a ground colour, for PaintParentBackground to paint into.
std::unique_ptr<TBitmap> ColourGround(TControl* Child)
{
    return FilledBitmap(Child->Width(), Child->Height(), 0x336699);
}

TEST_F(ThmColour, EffectiveColourAndViewKindAskTheControl)
{
    EXPECT_EQ(GetEffectiveColor(nullptr), clBtnFace);
    EXPECT_EQ(GetViewKindOf(nullptr), 0);
    TForm* form = harness::HostForm();
    form->SetColor(clYellow);
    EXPECT_EQ(GetEffectiveColor(form), clYellow);
    EXPECT_EQ(GetViewKindOf(form), 0);
    auto control = std::make_unique<TColourAnswering>(nullptr);
    control->SetParent(form);
    control->SetColor(clNone);
    EXPECT_EQ(GetEffectiveColor(control.get()), clNone); // not answering: its Color
    control->Answers = true;
    const TColor answers[] = {clRed, clBtnFace, clNone};
    for (TColor answer : answers) {
        control->Effective = answer;
        control->ViewKind = 0x1804;
        EXPECT_EQ(GetEffectiveColor(control.get()), answer);
        EXPECT_EQ(GetViewKindOf(control.get()), 0x1804);
    }
}

// What lies behind a child: clBtnFace without a parent; what the parent erases, asked with
// WParam = LParam = DC and at the child's place; a dock's background; the parent's effective
// colour when its erase leaves the request.
TEST_F(ThmColour, ParentBackgroundComesFromTheParentsEraseOrItsColour)
{
    TForm* form = harness::HostForm();
    form->SetColor(clYellow);
    form->Show();
    auto orphan = std::make_unique<TColourAnswering>(nullptr);
    auto ground = ColourGround(orphan.get());
    PaintParentBackground(orphan.get(), ground->Canvas()->Handle(), RECT{0, 0, 40, 30});
    EXPECT_EQ(ground->Pixel(5, 5), harness::Rgb(clBtnFace));

    auto parent = std::make_unique<TColourAnswering>(nullptr);
    parent->SetParent(form);
    parent->SetBounds(20, 20, 200, 150);
    parent->SetColor(clLime);
    auto child = std::make_unique<TColourAnswering>(nullptr);
    child->SetParent(parent.get());
    child->SetBounds(30, 40, 40, 30);
    harness::Pump();

    struct TCase
    {
        const char* What;
        LRESULT ParentErase;
        bool ParentAnswers;
        TColor Expected;
    } cases[] = {
        {"the parent erases", -1, false, clLime},
        {"left to the parent's colour", 0, false, clLime},
        {"left to its effective colour", 0, true, clRed},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        parent->EraseResult = c.ParentErase;
        parent->Answers = c.ParentAnswers;
        parent->Effective = clRed;
        parent->Erases.clear();
        ground = ColourGround(child.get());
        HDC dc = ground->Canvas()->Handle();
        PaintParentBackground(child.get(), dc, RECT{0, 0, 20, 30});
        ASSERT_EQ(parent->Erases.size(), 1u);
        EXPECT_EQ(parent->Erases[0].first, reinterpret_cast<WPARAM>(dc));
        EXPECT_EQ(parent->Erases[0].second, reinterpret_cast<LPARAM>(dc));
        EXPECT_EQ(ground->Pixel(5, 5), harness::Rgb(c.Expected));
        if (c.ParentErase != 0)
            continue;
        EXPECT_EQ(ground->Pixel(25, 5), 0x336699u) << "outside Rect";
        POINT origin{-1, -1};
        GetWindowOrgEx(dc, &origin);
        EXPECT_EQ(origin.x, 0) << "the DC's origin is put back";
    }
}

// A dock whose background paints stripes: the stripes behind a child continue the dock's own,
// whether the dock erases for the child or leaves it to be painted at the child's place.
TEST_F(ThmColour, ParentBackgroundOfADockContinuesItsStripes)
{
    using namespace dock_fixtures;
    class TLeavingDock : public TTbrDock
    {
    public:
        using TTbrDock::TTbrDock;
        bool Leaves = false;

    protected:
        void WndProc(TMessage& Message) override
        {
            if (Leaves && Message.Msg == WM_ERASEBKGND && Message.WParam == static_cast<WPARAM>(Message.LParam)) {
                Message.Result = 0;
                return;
            }
            TTbrDock::WndProc(Message);
        }
    };
    TForm* form = harness::HostForm();
    auto* stripes = new TStripes(form);
    auto dock = std::make_unique<TLeavingDock>(nullptr);
    dock->SetParent(form);
    dock->SetBackground(stripes);
    auto child = std::make_unique<TColourAnswering>(nullptr);
    child->SetParent(dock.get());
    child->SetBounds(7, 2, 40, 20);
    form->Show();
    harness::Pump();
    POINT inForm{0, 0};
    MapWindowPoints(child->Handle(), form->Handle(), &inForm, 1);
    for (bool leaves : {false, true}) {
        SCOPED_TRACE(leaves ? "painted at the child's place" : "erased by the dock");
        dock->Leaves = leaves;
        auto ground = ColourGround(child.get());
        PaintParentBackground(child.get(), ground->Canvas()->Handle(), RECT{0, 0, 40, 20});
        for (int x = 0; x < 12; ++x) {
            // The dock erases aligned to its parent; left to it, the pattern starts at the
            // dock's client origin, which is the form's here.
            EXPECT_EQ(ground->Pixel(x, 5), static_cast<TColor>(TStripes::At(leaves ? x + 7 : x + inForm.x))) << x;
        }
    }
    delete stripes;
}

// The frame is computed again (the window keeps its size) and the window repainted.
TEST_F(ThmColour, RecalcFrameComputesTheFrameAgainAndRepaints)
{
    class TBordered : public TCustomControl
    {
    public:
        explicit TBordered(TComponent* Owner) : TCustomControl(Owner) {}
        int Border = 2;
        int Calcs = 0;

    protected:
        void WndProc(TMessage& Message) override
        {
            if (Message.Msg == WM_NCCALCSIZE) {
                ++Calcs;
                RECT& r = reinterpret_cast<NCCALCSIZE_PARAMS*>(Message.LParam)->rgrc[0];
                InflateRect(&r, -Border, -Border);
                Message.Result = 0;
                return;
            }
            TCustomControl::WndProc(Message);
        }
    };
    TForm* form = harness::HostForm();
    auto control = std::make_unique<TBordered>(nullptr);
    control->SetParent(form);
    control->SetBounds(10, 10, 64, 44);
    form->Show();
    harness::Pump();
    ASSERT_EQ(control->ClientWidth(), 60);
    control->Border = 6;
    control->Calcs = 0;
    RecalcFrame(control.get());
    EXPECT_GT(control->Calcs, 0);
    EXPECT_EQ(control->Width(), 64);
    EXPECT_EQ(control->Height(), 44);
    EXPECT_EQ(control->ClientWidth(), 52);
    EXPECT_EQ(control->ClientHeight(), 32);
    RECT update{};
    EXPECT_TRUE(GetUpdateRect(control->Handle(), &update, FALSE));
}

// The theme's text colour of a label: by the two flags, and by the flags word with its view.
TEST_F(ThmColour, LabelTextColourByStateAndView)
{
    const TColor menuText = ThemeEnvironment().MenuTextColor;
    const struct
    {
        bool Enabled, Hot;
        TColor Expected;
    } pairs[] = {{true, false, clBtnText}, {true, true, clBtnText}, {false, false, clGrayText}, {false, true, clGrayText}};
    for (const auto& p : pairs) {
        EXPECT_EQ(GetLabelTextColor(p.Enabled, p.Hot), p.Expected) << p.Enabled << p.Hot;
        EXPECT_EQ(GetLabelTextColorOf((p.Enabled ? 0 : ltDisabled) | (p.Hot ? ltHot : 0)), p.Expected);
    }
    // Only the toolbar view is toolbar-style: a hot item of the other views is highlighted.
    const struct
    {
        unsigned Flags;
        TColor Expected;
    } words[] = {
        {ltPushed | ltChecked, clBtnText},
        {ltHot | ltPushed, clBtnText},
        {ltDockPanel, menuText},
        {ltDockPanel | ltHot, clHighlightText},
        {ltStatusBar | ltHot, clHighlightText},
        {ltStatusBar | ltDisabled | ltHot, clGrayText},
        {0x300, menuText},
        {0xF00 | ltHot, clHighlightText},
        {0x1000 | ltHot, clBtnText}, // above the view's bits
    };
    for (const auto& w : words)
        EXPECT_EQ(GetLabelTextColorOf(w.Flags), w.Expected) << std::hex << w.Flags;
}

} // namespace colour_test
