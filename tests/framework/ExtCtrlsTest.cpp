// Panels, splitters and paint boxes on the shared host form.
#include "framework/ExtCtrls.h"
#include "framework/Forms.h"

#include "WindowHarness.h"

#include <gtest/gtest.h>

// Left panel, splitter and client panel are given their parent in that order, and the splitter
// then has to find the panel before it. The widths add up: 150 for the left panel and 3 for the
// splitter put the right panel at 153.
TEST(ExtCtrls, SplitterResizesTheControlBeforeIt)
{
    TForm* host = harness::HostForm();
    auto* main = new TPanel(nullptr);
    std::unique_ptr<TPanel> guard(main);
    main->SetBevelOuter(bvNone);
    main->SetAlign(alClient);
    main->SetParent(host);
    auto* left = new TPanel(main);
    left->SetWidth(150);
    left->SetAlign(alLeft);
    left->SetParent(main);
    auto* splitter = new TSplitter(main);
    splitter->SetParent(main);
    auto* right = new TPanel(main);
    right->SetAlign(alClient);
    right->SetParent(main);
    harness::Pump();
    EXPECT_EQ(splitter->Left(), 150);
    EXPECT_EQ(splitter->FindControl(), left);
    EXPECT_EQ(right->Left(), 153);
    int moved = 0;
    splitter->SetOnMoved([&](TObject*) { ++moved; });
    // The mouse goes from x 1 to x 41, so the left panel grows by 40 to 190 and the right one
    // starts at 193. The whole drag raises one event.
    harness::Drag(splitter->Handle(), 1, 10, 41, 10);
    EXPECT_EQ(left->Width(), 190);
    EXPECT_EQ(right->Left(), 193);
    EXPECT_EQ(moved, 1);
    // Dragging far stops at the minimum size.
    harness::Drag(splitter->Handle(), 1, 10, -400, 10);
    // A move of 401 to the left would make the width negative.
    EXPECT_EQ(left->Width(), splitter->MinSize());
}

TEST(ExtCtrls, PanelCaptionAndPaintBox)
{
    TForm* host = harness::HostForm();
    auto* panel = new TPanel(nullptr);
    std::unique_ptr<TPanel> guard(panel);
    panel->SetBounds(0, 0, 200, 40);
    panel->SetColor(0x00CCE0E0);
    panel->SetParent(host);
    auto* box = new TPaintBox(panel);
    box->SetBounds(150, 5, 20, 20);
    int paints = 0;
    // The box has no colour of its own to test, so its handler paints it red and counts the calls.
    box->SetOnPaint([&](TObject*) {
        ++paints;
        box->Canvas()->Brush()->SetColor(clRed);
        box->Canvas()->FillRect(box->ClientRect());
    });
    box->SetParent(panel);
    panel->SetCaption("  caption");
    EXPECT_EQ(panel->Caption(), "  caption");
    harness::Pump();
    auto shot = harness::PrintClient(panel->Handle());
    // The point lies near the bottom edge and left of the box, which covers x 150 to 169 and y 5
    // to 24.
    EXPECT_EQ(shot->Pixel(100, 35), harness::Rgb(0x00CCE0E0));
    // The box has a handle of its own and is captured separately, so (10, 10) counts from its own
    // corner.
    auto boxShot = harness::PrintClient(box->Handle());
    EXPECT_GT(paints, 0);
    EXPECT_EQ(boxShot->Pixel(10, 10), harness::Rgb(clRed));
}
