// A change of the editor's font reaches the rows it draws, in every style.
#include "editor/control/EdEditor.h"

#include "framework/Forms.h"

#include "WindowHarness.h"

#include <gtest/gtest.h>

namespace {

// Height in pixels of the ink in a rectangle (rows holding any pixel off white).
int InkHeight(TBitmap& Picture, const RECT& R)
{
    int rows = 0;
    for (int y = R.top; y < R.bottom; ++y)
        for (int x = R.left; x < R.right; ++x)
            if ((Picture.Canvas()->Pixel(x, y) & 0xFFFFFF) != 0xFFFFFF) {
                ++rows;
                break;
            }
    return rows;
}

} // namespace

TEST(TextEditorFont, AChangedFontDrawsTheRows)
{
    TTextEditor* editor = CreateTextEditor<TTextEditor>(nullptr);
    editor->SetParent(harness::HostForm());
    editor->SetBounds(0, 0, 400, 300);
    editor->HandleNeeded();
    editor->Lines()->SetText("MHMH");
    harness::Pump();
    auto row = [&] {
        const int x = editor->Operations().TextLeft(), y = editor->Operations().TextTop();
        return RECT{x, y, x + 4 * editor->ColWidth(), y + editor->CharHeight()};
    };
    auto before = harness::CaptureClient(editor->Handle());
    const int small = InkHeight(*before, row());
    editor->Font()->SetName("DejaVu Sans Mono");
    editor->Font()->SetHeight(-40);
    harness::Pump();
    auto after = harness::CaptureClient(editor->Handle());
    harness::SavePng(*after, "editor-font-change.png");
    EXPECT_GT(InkHeight(*after, row()), small + 10);
    delete editor;
}
