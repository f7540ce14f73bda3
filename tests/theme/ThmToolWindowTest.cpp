// The themed tool window: its colour and what its children get of it, its answers, its docked
// frame and background on both roads, the floating frame with its close button and snapping,
// the theme notifications, published properties and GDI objects over many paints.
#include "ui/theme/Thm.h"
#include "ui/theme/ThmDefaultTheme.h"
#include "ui/theme/ThmThemes.h"

#include "framework/Classes.h"
#include "framework/Streaming.h"

#include "DefaultThemeFixture.h"
#include "ThemeFixture.h"
#include "WindowHarness.h"
#include "toolbar/DockFixtures.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace tool_window_test {

using dock_fixtures::TDockForm;
using dock_fixtures::TStripes;
using harness::Rgb;

using ThmToolWindow = DefaultThemeLayer;

constexpr TColor kMark = 0xFF00FF; // painted over a frame to see what is repainted

// A tool window that logs the theme notifications it gets and the arrangements it makes.
class TLoggingToolWindow : public TThmToolWindow
{
public:
    using TThmToolWindow::TThmToolWindow;
    std::vector<std::string> Log;
    void ComputeArrangement(bool CanMove, TBarPlacement Previous, SIZE& Size, TTbrDock* NewDock,
                            bool NewFloating) override
    {
        Log.push_back("arrange");
        TThmToolWindow::ComputeArrangement(CanMove, Previous, Size, NewDock, NewFloating);
    }

protected:
    void WndProc(TMessage& Message) override
    {
        if (Message.Msg == WM_CONTROLTHEMENOTIFY)
            Log.push_back("code " + std::to_string(Message.WParam));
        TThmToolWindow::WndProc(Message);
    }
};

// A child that records the parent-colour notices it gets.
class TColourChild : public TCustomControl
{
public:
    explicit TColourChild(TComponent* Owner) : TCustomControl(Owner) { SetBounds(4, 4, 20, 10); }
    std::vector<std::pair<WPARAM, TColor>> Notices;

protected:
    void WndProc(TMessage& Message) override
    {
        if (Message.Msg == CM_PARENTCOLORCHANGED)
            Notices.push_back({Message.WParam, static_cast<TColor>(Message.LParam)});
        TCustomControl::WndProc(Message);
    }
};

TColor ToolbarViewColour()
{
    return ActiveTheme()->ViewColorOf(0x1004);
}

std::string ToolPng(const std::string& What)
{
    std::string name = "tool-window-" + What + ".png";
    for (char& c : name)
        if (c == ' ' || c == ',')
            c = '-';
    return name;
}

TEST_F(ThmToolWindow, DefaultsAndThePlainWindowsClientColour)
{
    for (const TThemeRoad& road : kThemeRoads) {
        SCOPED_TRACE(road.Name);
        TakeThemeRoad(road);
        TForm* host = harness::HostForm();
        auto tool = std::make_unique<TThmToolWindow>(nullptr);
        EXPECT_EQ(tool->Color(), clNone);
        EXPECT_FALSE(tool->DblClickUndock());
        EXPECT_EQ(tool->SnapDistance(), 0);
        EXPECT_EQ(tool->EffectiveColor(), ToolbarViewColour());
        tool->SetParent(host);
        tool->SetBounds(20, 20, 120, 60);
        harness::Pump();
        auto client = harness::CaptureClient(tool->Handle());
        EXPECT_EQ(client->Pixel(60, 30), Rgb(ToolbarViewColour()));
        harness::SavePng(*client, ToolPng(std::string("plain ") + road.Name));
    }
}

// Color reaches every child as the colour carried (WParam 1), and a child inserted later gets
// the effective colour while Color is clNone.
TEST_F(ThmToolWindow, ColourReachesEveryChildAndOneInsertedLater)
{
    TForm* host = harness::HostForm();
    auto tool = std::make_unique<TThmToolWindow>(nullptr);
    tool->SetParent(host);
    auto* first = new TColourChild(tool.get());
    first->SetParent(tool.get());
    auto* second = new TColourChild(tool.get());
    second->SetParent(tool.get());
    for (TColourChild* child : {first, second}) {
        ASSERT_FALSE(child->Notices.empty());
        EXPECT_EQ(child->Notices.back(), std::make_pair(WPARAM{1}, ToolbarViewColour()));
        EXPECT_EQ(child->Color(), ToolbarViewColour());
        child->Notices.clear();
    }
    tool->SetColor(clRed);
    EXPECT_EQ(tool->EffectiveColor(), clRed);
    for (TColourChild* child : {first, second}) {
        ASSERT_EQ(child->Notices.size(), 1u);
        EXPECT_EQ(child->Notices[0], std::make_pair(WPARAM{1}, clRed));
        EXPECT_EQ(child->Color(), clRed);
    }
    tool->SetColor(clNone);
    auto* later = new TColourChild(tool.get());
    later->SetParent(tool.get());
    ASSERT_FALSE(later->Notices.empty());
    EXPECT_EQ(later->Notices.back(), std::make_pair(WPARAM{1}, ToolbarViewColour()));
    EXPECT_EQ(later->Color(), ToolbarViewColour());
}

// The answers of plain, resizable and floating windows, and the colour they give.
TEST_F(ThmToolWindow, ViewKindAndEffectiveColourAnswers)
{
    const struct
    {
        const char* What;
        bool Resizable, Floating;
        TColor Color;
        int32_t ViewKind;
    } cases[] = {
        {"plain", false, false, clNone, 0x1004},
        {"resizable", true, false, clNone, 0x1404},
        {"floating", false, true, clNone, 0x1804},
        {"floating resizable", true, true, clNone, 0x1C04},
        {"plain red", false, false, clRed, 0x1004},
        {"floating red", true, true, clRed, 0x1C04},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        TDockForm form;
        auto* tool = form.Add<TThmToolWindow>();
        tool->SetResizable(c.Resizable);
        tool->SetColor(c.Color);
        if (c.Floating) {
            tool->SetFloatingState(true);
            ASSERT_TRUE(tool->Floating());
            EXPECT_EQ(tool->FloatingForm()->ClassName(), "TThmFloatingWindowParent");
        }
        EXPECT_EQ(GetViewKindOf(tool), c.ViewKind);
        const TColor expected = c.Color == clNone ? ActiveTheme()->ViewColorOf(c.ViewKind) : c.Color;
        EXPECT_EQ(GetEffectiveColor(tool), expected);
        if (c.Floating) {
            SIZE border{};
            tool->FloatingBorderSize(border);
            POINT viewBorder{};
            ActiveTheme()->ViewBorderOf(c.ViewKind | vkFloating, viewBorder);
            EXPECT_EQ(border.cx, viewBorder.x);
            EXPECT_EQ(border.cy, viewBorder.y);
        }
    }
}

TEST_F(ThmToolWindow, SnapDistanceNeverNegativeAndGivenToTheFloatingParent)
{
    TDockForm form;
    auto* tool = form.Add<TThmToolWindow>();
    tool->SetSnapDistance(-5);
    EXPECT_EQ(tool->SnapDistance(), 0);
    tool->SetSnapDistance(9);
    tool->SetFloatingState(true);
    auto* floating = dynamic_cast<TThmFloatingWindowParent*>(tool->FloatingForm());
    ASSERT_NE(floating, nullptr);
    EXPECT_EQ(floating->SnapDistance(), 9);
    tool->SetSnapDistance(14);
    EXPECT_EQ(floating->SnapDistance(), 14);
    tool->SetSnapDistance(-1);
    EXPECT_EQ(floating->SnapDistance(), 0);
}

// What the theme paints for the window's own frame record, where the client area is not.
std::unique_ptr<TBitmap> ToolFrameReference(TThmToolWindow* Tool, int W, int H)
{
    auto reference = FilledBitmap(W, H, 0x336699);
    TThemeToolWindowFrame frame;
    Tool->GetToolWindowFrame(frame);
    reference->Canvas()->Brush()->SetColor(Tool->EffectiveColor());
    ActiveTheme()->PaintToolWindowFrame(reference->Canvas(), RECT{0, 0, W, H}, frame);
    return reference;
}

// Docked, the frame is the theme's border and gripper for each drag-handle style, on both roads;
// the client area is left to the window's background.
TEST_F(ThmToolWindow, DockedFrameShowsTheBorderAndGripperOfEachStyle)
{
    const std::pair<const char*, TTbrDragHandleStyle> styles[] = {
        {"double", dhDouble}, {"none", dhNone}, {"single", dhSingle}};
    for (const TThemeRoad& road : kThemeRoads) {
        TakeThemeRoad(road);
        for (const auto& [styleName, style] : styles) {
            SCOPED_TRACE(std::string(road.Name) + " " + styleName);
            TDockForm form;
            auto* tool = form.Add<TThmToolWindow>();
            tool->SetDragHandleStyle(style);
            tool->SetClientAreaSize(60, 24);
            harness::Settle(form.Form->Handle());
            ASSERT_TRUE(tool->Docked());
            auto shot = harness::CaptureWindow(tool->Handle());
            harness::SavePng(*shot, ToolPng(std::string("docked ") + road.Name + " " + styleName));
            auto reference = ToolFrameReference(tool, shot->Width(), shot->Height());
            RECT client = {0, 0, 0, 0};
            GetClientRect(tool->Handle(), &client);
            MapWindowPoints(tool->Handle(), HWND_DESKTOP, reinterpret_cast<POINT*>(&client), 2);
            RECT window;
            GetWindowRect(tool->Handle(), &window);
            OffsetRect(&client, -window.left, -window.top);
            int differ = 0;
            for (int y = 0; y < shot->Height(); ++y)
                for (int x = 0; x < shot->Width(); ++x) {
                    POINT p{x, y};
                    if (PtInRect(&client, p))
                        EXPECT_EQ(shot->Pixel(x, y), Rgb(tool->EffectiveColor())) << x << "," << y;
                    else
                        differ += shot->Pixel(x, y) != reference->Pixel(x, y);
                }
            EXPECT_EQ(differ, 0);
            if (!road.Classic)
                continue;
            // Classic: a raised border, and one highlight column per bar across the handle.
            EXPECT_EQ(shot->Pixel(0, 0), Rgb(clBtnHighlight));
            EXPECT_EQ(shot->Pixel(shot->Width() - 1, shot->Height() - 1), Rgb(clBtnShadow));
            int bars = 0;
            for (int x = 2; x < client.left; ++x)
                bars += shot->Pixel(x, shot->Height() / 2) == Rgb(clBtnHighlight);
            EXPECT_EQ(bars, style == dhDouble ? 2 : style == dhSingle ? 1 : 0);
        }
    }
}

// A dock whose background paints stripes: they run on under the window's frame and client and
// behind a child that paints its parent's background.
TEST_F(ThmToolWindow, DockStripesContinueAcrossTheWindowAndItsChild)
{
    TDockForm form(dpTop, 300, 200);
    auto* stripes = new TStripes(form.Form.get());
    form.Dock->SetBackground(stripes);
    auto* tool = form.Add<TThmToolWindow>();
    tool->SetClientAreaSize(80, 30);
    auto* child = new TColourChild(tool);
    child->SetParent(tool);
    child->SetBounds(10, 5, 40, 20);
    harness::Settle(form.Form->Handle());
    POINT toolOrigin{0, 0};
    MapWindowPoints(tool->Handle(), form.Form->Handle(), &toolOrigin, 1);
    auto client = harness::CaptureClient(tool->Handle());
    harness::SavePng(*client, ToolPng("stripes"));
    for (int x = 0; x < 9; ++x)
        EXPECT_EQ(client->Pixel(x, 2), static_cast<TColor>(TStripes::At(x + toolOrigin.x))) << x;
    POINT childOrigin{0, 0};
    MapWindowPoints(child->Handle(), form.Form->Handle(), &childOrigin, 1);
    auto behind = FilledBitmap(40, 20, 0x336699);
    PaintParentBackground(child, behind->Canvas()->Handle(), RECT{0, 0, 40, 20});
    for (int x = 0; x < 40; ++x)
        EXPECT_EQ(behind->Pixel(x, 10), static_cast<TColor>(TStripes::At(x + childOrigin.x))) << x;
}

// A tool window 80 x 40 with caption and close button floating on a form of its own.
struct TThmFloating
{
    TThmFloating()
    {
        Tool = Dock.Add<TThmToolWindow>();
        Tool->SetText("Tools");
        Tool->SetClientAreaSize(80, 40);
        Tool->SetFloatingPosition({300, 250});
        Tool->SetFloatingState(true);
        Form = dynamic_cast<TThmFloatingWindowParent*>(Tool->FloatingForm());
        harness::Settle(Form->Handle());
    }
    HWND Wnd() { return Form->Handle(); }
    RECT Rect()
    {
        RECT r{};
        GetWindowRect(Wnd(), &r);
        return r;
    }
    TDockForm Dock{dpTop, 400, 300};
    TThmToolWindow* Tool;
    TThmFloatingWindowParent* Form;
};

// The floating frame is the theme's; the close button's hot state follows the mouse over hit
// test 2001 and repaints the button alone.
TEST_F(ThmToolWindow, FloatingFrameAndTheCloseButtonsHotState)
{
    for (const TThemeRoad& road : kThemeRoads) {
        SCOPED_TRACE(road.Name);
        TakeThemeRoad(road);
        SetCursorPos(2, 2); // away from where the close button will be
        TThmFloating f;
        ASSERT_NE(f.Form, nullptr);
        ASSERT_FALSE(f.Form->CloseHot());
        const RECT r = f.Rect();
        const int w = r.right - r.left, h = r.bottom - r.top;
        auto shot = harness::CaptureWindow(f.Wnd());
        harness::SavePng(*shot, ToolPng(std::string("floating ") + road.Name));
        // The theme's floating frame for the docked window's record: caption, close button
        // shown, every part.
        TThemeFloatingFrame frame;
        frame.WindowHandle = f.Wnd();
        frame.DockedHandle = f.Tool->Handle();
        frame.ViewKind = GetViewKindOf(f.Tool);
        frame.ClientWidth = f.Form->ClientWidth();
        frame.ClientHeight = f.Form->ClientHeight();
        frame.ShowCaption = true;
        SIZE border{};
        f.Tool->FloatingBorderSize(border);
        frame.BorderSize = {border.cx, border.cy};
        frame.CloseButtonState = 1;
        frame.RedrawParts = 7;
        frame.Caption = "Tools";
        frame.EffectiveColor = f.Tool->EffectiveColor();
        frame.Active = !f.Tool->CaptionInactive();
        auto reference = FilledBitmap(w, h, 0x336699);
        reference->Canvas()->Brush()->SetColor(frame.EffectiveColor);
        ActiveTheme()->PaintFloatingFrame(reference->Canvas(), RECT{0, 0, w, h}, frame);
        POINT clientAt{0, 0};
        MapWindowPoints(f.Form->Handle(), HWND_DESKTOP, &clientAt, 1);
        const RECT client{clientAt.x - r.left, clientAt.y - r.top, clientAt.x - r.left + f.Form->ClientWidth(),
                          clientAt.y - r.top + f.Form->ClientHeight()};
        int differ = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (!PtInRect(&client, POINT{x, y}))
                    differ += shot->Pixel(x, y) != reference->Pixel(x, y);
        EXPECT_EQ(differ, 0);
        const RECT close = FloatingCloseButtonRect(RECT{0, 0, w, h}, frame);
        const RECT caption = FloatingCaptionRect(RECT{0, 0, w, h}, frame);

        // Paint a mark over the caption's text and the button: a repaint of the button alone
        // takes the mark off the button only.
        HDC dc = GetWindowDC(f.Wnd());
        RECT textMark{caption.left + 2, caption.top + 2, caption.left + 8, caption.bottom - 2};
        RECT buttonMark{close.left + 1, close.top + 1, close.right - 1, close.bottom - 1};
        FillRectColor(dc, textMark, kMark);
        FillRectColor(dc, buttonMark, kMark);
        ReleaseDC(f.Wnd(), dc);
        POINT over{r.left + (close.left + close.right) / 2, r.top + (close.top + close.bottom) / 2};
        SetCursorPos(over.x, over.y);
        const LRESULT hit = SendMessageA(f.Wnd(), WM_NCHITTEST, 0, MAKELPARAM(over.x, over.y));
        ASSERT_EQ(hit, HTCLOSEBUTTON);
        SendMessageA(f.Wnd(), WM_NCMOUSEMOVE, hit, MAKELPARAM(over.x, over.y));
        EXPECT_TRUE(f.Form->CloseHot());
        auto hot = harness::WindowSurface(f.Wnd());
        EXPECT_EQ(hot->Pixel(textMark.left + 1, textMark.top + 1), Rgb(kMark)) << "the caption is left";
        EXPECT_NE(hot->Pixel(buttonMark.left + 1, buttonMark.top + 1), Rgb(kMark)) << "the button is repainted";
        harness::SavePng(*hot, ToolPng(std::string("floating hot ") + road.Name));
        SendMessageA(f.Wnd(), WM_NCMOUSELEAVE, 0, 0);
        EXPECT_FALSE(f.Form->CloseHot());
        SendMessageA(f.Wnd(), WM_NCMOUSEMOVE, hit, MAKELPARAM(over.x, over.y));
        f.Form->Perform(CM_MOUSELEAVE);
        EXPECT_FALSE(f.Form->CloseHot());
        // Its client is the docked window's: the form erases nothing and says it did.
        auto ground = FilledBitmap(8, 8, 0x336699);
        EXPECT_EQ(f.Form->Perform(WM_ERASEBKGND, reinterpret_cast<WPARAM>(ground->Canvas()->Handle()), 0), 1);
        EXPECT_EQ(ground->Pixel(4, 4), 0x336699);
    }
}

// Right, bottom, left, then top; an edge as far as the distance or farther stays.
TEST(ThmSnap, EdgesSnapInOrderWithinTheDistance)
{
    const RECT work{0, 0, 1280, 1024};
    const struct
    {
        RECT Rect;
        int Snap;
        POINT Expected;
    } cases[] = {
        {{1170, 300, 1270, 400}, 12, {1180, 300}}, // right, 10 away
        {{1168, 300, 1268, 400}, 12, {1168, 300}}, // 12 away: stays
        {{300, 920, 400, 1015}, 12, {300, 929}},    // bottom
        {{5, 300, 105, 400}, 12, {0, 300}},         // left
        {{300, -7, 400, 93}, 12, {300, 0}},         // top
        {{5, 5, 1275, 1019}, 12, {0, 0}},           // right then left: the left edge wins
        {{1170, 300, 1270, 400}, 0, {1170, 300}},
    };
    for (const auto& c : cases) {
        const POINT p = SnapToWorkArea(c.Rect, work, c.Snap);
        EXPECT_EQ(p.x, c.Expected.x) << c.Rect.left;
        EXPECT_EQ(p.y, c.Expected.y) << c.Rect.top;
    }
}

// Moved to 10 pixels from the work area's right edge it lands on the edge; resized there it
// does not snap.
TEST_F(ThmToolWindow, FloatingWindowMovedNearTheEdgeSnapsAndResizingDoesNot)
{
    TThmFloating f;
    f.Tool->SetSnapDistance(12);
    RECT work{};
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    const RECT r = f.Rect();
    const int w = r.right - r.left, h = r.bottom - r.top;
    SetWindowPos(f.Wnd(), nullptr, work.right - w - 10, 300, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    harness::Settle(f.Wnd());
    EXPECT_EQ(f.Rect().right, work.right);
    EXPECT_EQ(f.Rect().top, 300);
    SetWindowPos(f.Wnd(), nullptr, work.right - w - 20, 300, w - 10, h, SWP_NOZORDER | SWP_NOACTIVATE);
    harness::Settle(f.Wnd());
    EXPECT_EQ(f.Rect().right, work.right - 30);
    // Without a distance nothing snaps.
    f.Tool->SetSnapDistance(0);
    SetWindowPos(f.Wnd(), nullptr, work.right - (w - 10) - 10, 300, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    harness::Settle(f.Wnd());
    EXPECT_EQ(f.Rect().right, work.right - 10);
}

// The text change repaints the frame that shows it: the window's own docked, the floating form's
// floating.
TEST_F(ThmToolWindow, TextChangeRepaintsTheFrameThatShowsIt)
{
    TThmFloating f;
    harness::Pump();
    RECT update{};
    ASSERT_FALSE(GetUpdateRect(f.Wnd(), &update, FALSE));
    f.Tool->SetText("Other");
    EXPECT_TRUE(GetUpdateRect(f.Wnd(), &update, FALSE));
    harness::Pump();
    f.Tool->SetFloatingState(false);
    f.Tool->SetParent(f.Dock.Dock);
    harness::Settle(f.Dock.Form->Handle());
    ASSERT_TRUE(f.Tool->Docked());
    ASSERT_FALSE(GetUpdateRect(f.Tool->Handle(), &update, FALSE));
    f.Tool->SetText("Docked");
    EXPECT_TRUE(GetUpdateRect(f.Tool->Handle(), &update, FALSE));
}

// A system colour change arranges each window once, after code 3, whatever was asked of it on
// the way, and recomputes its colour.
TEST_F(ThmToolWindow, SystemColourChangeArrangesOnceAfterwardsAndTakesTheNewColour)
{
    TakeThemeRoad(kThemeRoads[0]);
    TDockForm form;
    auto* docked = form.Add<TLoggingToolWindow>();
    auto* plain = new TLoggingToolWindow(form.Form.get());
    plain->SetParent(form.Form.get());
    harness::Settle(form.Form->Handle());
    TLog log;
    RecordingListener asking("asking", log);
    asking.OnHear = [&](TMessage& Message) {
        if (Message.WParam == tcThemeUpdate)
            for (TThmToolWindow* tool : {static_cast<TThmToolWindow*>(docked), static_cast<TThmToolWindow*>(plain)}) {
                tool->ArrangeContent();
                tool->ArrangeContent();
            }
    };
    AddThemeListener(&asking);
    docked->Log.clear();
    plain->Log.clear();
    ThemeManager->SetVisualStylesSwitch(false);
    SendMessageA(ThemeManager->Handle(), WM_SYSCOLORCHANGE, 0, 0);
    RemoveThemeListener(&asking);
    const std::vector<std::string> expected{"code 1", "code 2", "code 3", "arrange"};
    EXPECT_EQ(docked->Log, expected);
    EXPECT_EQ(plain->Log, expected);
    EXPECT_EQ(docked->EffectiveColor(), ActiveTheme()->ViewColorOf(0x1404));
    EXPECT_EQ(plain->EffectiveColor(), clBtnFace); // the classic road's toolbar colour
}

TEST_F(ThmToolWindow, GdiObjectsStayOverManyPaintsDockedAndFloating)
{
    TThmFloating f;
    auto* docked = f.Dock.Add<TThmToolWindow>();
    docked->SetClientAreaSize(50, 20);
    harness::Settle(f.Dock.Form->Handle());
    for (HWND wnd : {docked->Handle(), f.Wnd()}) {
        RedrawWindow(wnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_UPDATENOW | RDW_ALLCHILDREN);
        const int before = harness::GdiObjectCount();
        for (int i = 0; i < 500; ++i)
            RedrawWindow(wnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_UPDATENOW | RDW_ALLCHILDREN);
        EXPECT_EQ(harness::GdiObjectCount(), before);
    }
}

// The published properties with their defaults: only values that differ are stored, and read
// back they are what was written.
TEST_F(ThmToolWindow, PublishedPropertiesStreamWithTheirDefaults)
{
    const std::pair<const char*, int64_t> defaults[] = {{"Color", clNone}, {"DblClickUndock", 0}, {"SnapDistance", 0}};
    auto source = std::make_unique<TThmToolWindow>(nullptr);
    for (const auto& [name, value] : defaults) {
        const TPropInfo* info = FindPropInfo(source.get(), name);
        ASSERT_NE(info, nullptr) << name;
        ASSERT_TRUE(info->OrdDefault.has_value()) << name;
        EXPECT_EQ(*info->OrdDefault, value) << name;
        EXPECT_EQ(info->GetOrd(source.get()), value) << name;
    }
    source->SetColor(clRed);
    source->SetDblClickUndock(true);
    source->SetSnapDistance(7);
    TMemoryStream stream;
    WriteComponent(&stream, source.get());
    stream.SetPosition(0);
    auto target = std::make_unique<TThmToolWindow>(nullptr);
    ReadComponent(&stream, target.get());
    EXPECT_EQ(target->Color(), clRed);
    EXPECT_EQ(target->EffectiveColor(), clRed);
    EXPECT_TRUE(target->DblClickUndock());
    EXPECT_EQ(target->SnapDistance(), 7);
}

} // namespace tool_window_test
