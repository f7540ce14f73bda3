// Placement, caption and stacking of forms, and controls that keep their distance to the
// parent's right and bottom edges.
#include "framework/Forms.h"
#include "framework/StdCtrls.h"

#include "WindowHarness.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

struct FormDeleter
{
    void operator()(TForm* Form) const { delete Form; }
};
using TFormPtr = std::unique_ptr<TForm, FormDeleter>;

TFormPtr NewForm()
{
    TFormPtr form(CreateForm<TForm>(nullptr));
    form->SetCaption("Layout");
    return form;
}

LONG Style(HWND Wnd) { return GetWindowLongA(Wnd, GWL_STYLE); }
LONG ExStyle(HWND Wnd) { return GetWindowLongA(Wnd, GWL_EXSTYLE); }

} // namespace

TEST(FormLayout, CentredTopmostCaptionWithoutIcons)
{
    TFormPtr form = NewForm();
    form->SetBorderStyle(bsSingle);
    form->SetBorderIcons({});
    form->SetFormStyle(fsStayOnTop);
    form->SetPosition(poScreenCenter);
    form->SetBounds(5, 7, 240, 120);
    form->Show();
    harness::Settle(form->Handle());
    HWND wnd = form->Handle();
    EXPECT_TRUE(Style(wnd) & WS_CAPTION);
    EXPECT_FALSE(Style(wnd) & (WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX));
    EXPECT_TRUE(ExStyle(wnd) & WS_EX_TOPMOST);
    RECT r;
    GetWindowRect(wnd, &r);
    // The window manager's frame may shift the window by a few pixels.
    EXPECT_NEAR((r.left + r.right) / 2, GetSystemMetrics(SM_CXSCREEN) / 2, 8);
    EXPECT_NEAR((r.top + r.bottom) / 2, GetSystemMetrics(SM_CYSCREEN) / 2, 16);

    // Hidden, moved away and shown again: centred again; no longer on top once normal.
    form->Hide();
    form->SetBounds(3, 3, 240, 120);
    form->SetFormStyle(fsNormal);
    form->Show();
    harness::Settle(wnd);
    GetWindowRect(wnd, &r);
    EXPECT_NEAR((r.left + r.right) / 2, GetSystemMetrics(SM_CXSCREEN) / 2, 8);
    EXPECT_FALSE(ExStyle(wnd) & WS_EX_TOPMOST);
    form->SetFormStyle(fsStayOnTop);
    EXPECT_TRUE(ExStyle(wnd) & WS_EX_TOPMOST);
}

TEST(FormLayout, BorderIconsOfEachKind)
{
    struct Case
    {
        TFormBorderStyle border;
        TBorderIcons icons;
        LONG present, absent;
    } cases[] = {
        {bsSizeable, biSystemMenu | biMinimize | biMaximize, WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX, 0},
        {bsSizeable, biSystemMenu, WS_SYSMENU, WS_MINIMIZEBOX | WS_MAXIMIZEBOX},
        {bsSingle, biSystemMenu | biMinimize, WS_SYSMENU | WS_MINIMIZEBOX, WS_MAXIMIZEBOX},
        {bsDialog, biSystemMenu, WS_SYSMENU, 0},
        {bsDialog, 0, WS_CAPTION, WS_SYSMENU},
        {bsSingle, biMinimize | biMaximize, WS_CAPTION, WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX},
    };
    for (const Case& c : cases) {
        TFormPtr form = NewForm();
        form->SetBorderStyle(c.border);
        form->HandleNeeded();
        form->SetBorderIcons(c.icons); // a live window takes the new icons
        LONG style = Style(form->Handle());
        EXPECT_EQ(style & c.present, c.present) << c.border << " " << c.icons;
        EXPECT_EQ(style & c.absent, 0) << c.border << " " << c.icons;
        EXPECT_FALSE(ExStyle(form->Handle()) & WS_EX_TOPMOST);
    }
}

TEST(FormLayout, AnchoredControlsKeepTheirDistances)
{
    TForm* form = harness::HostForm(); // client 400 x 300
    struct Case
    {
        TAnchors anchors;
        RECT after; // bounds once the client is 500 x 340
    } cases[] = {
        {akLeft | akTop, {300, 200, 375, 225}},
        {akRight | akBottom, {400, 240, 475, 265}},
        {akLeft | akTop | akRight, {300, 200, 475, 225}},
        {akTop | akBottom | akLeft, {300, 200, 375, 265}},
        {akRight | akTop, {400, 200, 475, 225}},
    };
    std::vector<TButton*> buttons;
    for (const Case& c : cases) {
        auto* b = new TButton(form);
        b->SetParent(form);
        b->SetBounds(300, 200, 75, 25); // 25 from the right, 75 from the bottom
        b->SetAnchors(c.anchors);
        buttons.push_back(b);
    }
    form->SetClientWidth(500);
    form->SetClientHeight(340);
    harness::Pump();
    ASSERT_EQ(form->ClientWidth(), 500);
    ASSERT_EQ(form->ClientHeight(), 340);
    for (size_t i = 0; i < buttons.size(); ++i) {
        RECT r = buttons[i]->BoundsRect();
        RECT w;
        GetWindowRect(buttons[i]->Handle(), &w);
        MapWindowPoints(HWND_DESKTOP, form->Handle(), reinterpret_cast<POINT*>(&w), 2);
        const RECT& e = cases[i].after;
        EXPECT_TRUE(EqualRect(&r, &e)) << i << ": " << r.left << "," << r.top << "," << r.right << "," << r.bottom;
        EXPECT_TRUE(EqualRect(&w, &e)) << i << " (window)";
    }
    // Moved by the program, a control keeps its new distances.
    buttons[1]->SetBounds(100, 100, 75, 25); // 325 from the right, 215 from the bottom
    form->SetClientWidth(600);
    form->SetClientHeight(300);
    harness::Pump();
    RECT moved = buttons[1]->BoundsRect();
    RECT expected{200, 60, 275, 85};
    EXPECT_TRUE(EqualRect(&moved, &expected)) << moved.left << "," << moved.top;
    for (TButton* b : buttons)
        delete b;
}

TEST(FormLayout, ChildrenOfAParentWithoutWindowStayWhereTheyAre)
{
    // Without a window a form's client area is its whole size; the window's client area is
    // smaller by the frame, which must not move the anchored button.
    TFormPtr form = NewForm();
    form->SetBounds(50, 50, 300, 200);
    auto* b = new TButton(form.get());
    b->SetParent(form.get());
    b->SetBounds(200, 150, 75, 25);
    b->SetAnchors(akRight | akBottom);
    form->HandleNeeded();
    EXPECT_EQ(b->Left(), 200);
    EXPECT_EQ(b->Top(), 150);
    int width = form->ClientWidth(), height = form->ClientHeight();
    form->SetClientWidth(width + 40);
    form->SetClientHeight(height + 30);
    EXPECT_EQ(b->Left(), 240);
    EXPECT_EQ(b->Top(), 180);
}
