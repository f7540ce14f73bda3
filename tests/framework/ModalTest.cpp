#include "framework/Forms.h"
#include "framework/StdCtrls.h"

#include "WindowHarness.h"

#include <gtest/gtest.h>

// Every ShowModal shows and hides a top-level window (slow under Wine without a window
// manager), so one test drives several flows through the same form.
TEST(Modal, LoopEndsOnModalResultAndCloseAndRestoresTheOtherWindows)
{
    TForm* host = harness::HostForm();
    EXPECT_THROW(host->ShowModal(), EInvalidOperation); // already visible

    TForm* form = CreateForm<TForm>(Application);
    form->SetBorderStyle(bsDialog);
    form->SetCaption("Modal");
    auto* edit = new TEdit(form);
    edit->SetParent(form);
    auto* ok = new TButton(form);
    ok->SetBounds(10, 40, 75, 25);
    ok->SetParent(form);
    ok->SetDefault(true);
    ok->SetModalResult(mrOk);
    form->HandleNeeded();
    EXPECT_EQ(GetWindowLongA(form->Handle(), GWL_EXSTYLE) & WS_EX_DLGMODALFRAME, WS_EX_DLGMODALFRAME);

    int queries = 0, clicks = 0;
    bool hostEnabledWhileModal = true;
    form->SetOnCloseQuery([&](TObject*, bool& CanClose) {
        ++queries;
        hostEnabledWhileModal = IsWindowEnabled(host->Handle()) != 0;
        CanClose = queries > 1; // the first attempt is refused and the loop goes on
    });
    ok->SetOnClick([&](TObject*) { ++clicks; });
    PostMessageA(ok->Handle(), BM_CLICK, 0, 0);
    PostMessageA(edit->Handle(), WM_KEYDOWN, VK_RETURN, 1); // Enter: the default button
    EXPECT_EQ(form->ShowModal(), mrOk);
    EXPECT_EQ(clicks, 2);
    EXPECT_EQ(queries, 2);
    EXPECT_FALSE(hostEnabledWhileModal);
    EXPECT_TRUE(IsWindowEnabled(host->Handle()));
    EXPECT_FALSE(form->Visible());
    EXPECT_FALSE(form->Modal());
    EXPECT_EQ(form->ActiveControl(), ok); // the click focused it

    // Closing the window (its close box) ends the loop with mrCancel.
    PostMessageA(form->Handle(), WM_CLOSE, 0, 0);
    EXPECT_EQ(form->ShowModal(), mrCancel);
    EXPECT_EQ(queries, 3);
    EXPECT_FALSE(form->Visible());
    delete form;
    harness::Pump();
}
