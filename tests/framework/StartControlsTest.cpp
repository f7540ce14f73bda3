// The controls of a start dialog: drop-down combo box, radio group, gauge, the screen cursor,
// and a submenu that changes its items while it opens.
#include "framework/ExtCtrls.h"
#include "framework/Forms.h"
#include "framework/Gauges.h"
#include "framework/Menus.h"
#include "framework/StdCtrls.h"

#include "WindowHarness.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Reads the list back from the combo box window, so a test compares what the window holds and not
// what Items() says. Each text must be shorter than 256 bytes, as CB_GETLBTEXT takes no buffer
// size.
std::vector<std::string> WindowItems(HWND Combo)
{
    std::vector<std::string> items;
    // On failure this is CB_ERR, which is -1. The loop is then skipped and the result is empty.
    int count = static_cast<int>(SendMessageA(Combo, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        char text[256] = {};
        SendMessageA(Combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
        items.push_back(text);
    }
    return items;
}

// The handlers capture the fixture's address, so it has to stay where it was constructed.
struct ComboFixture
{
    std::unique_ptr<TComboBox> combo;
    std::vector<std::string> changes;
    std::vector<WORD> keys;
    std::string keyPresses;

    ComboFixture()
    {
        combo = std::make_unique<TComboBox>(nullptr);
        combo->SetParent(harness::HostForm());
        combo->SetBounds(10, 10, 150, 21);
        // Stores the text as it is at each change, so the steps in between can be checked as well
        // as the end.
        combo->SetOnChange([this](TObject*) { changes.push_back(combo->Text()); });
        combo->SetOnKeyDown([this](TObject*, WORD& Key, TShiftState) { keys.push_back(Key); });
        combo->SetOnKeyPress([this](TObject*, char& Key) { keyPresses += Key; });
    }
};

TEST(ComboBox, KeepsItsSortedItemsInTheWindowAndFindsByPrefix)
{
    ComboFixture f;
    f.combo->SetSorted(true);
    f.combo->Items()->Add("ORCL");
    f.combo->Items()->Add("DEMO");
    f.combo->Items()->Add("orcl2");
    f.combo->SetText("typed");
    HWND wnd = f.combo->Handle();
    EXPECT_EQ(WindowItems(wnd), (std::vector<std::string>{"DEMO", "ORCL", "orcl2"}));
    // The window's list has been filled by now, so the new item must reach it at its sorted place,
    // in front of "DEMO".
    f.combo->Items()->Add("A");
    EXPECT_EQ(WindowItems(wnd), (std::vector<std::string>{"A", "DEMO", "ORCL", "orcl2"}));
    // A change of the items keeps the typed text.
    EXPECT_EQ(f.combo->Text(), "typed");
    // Neither SetText nor the added items count as a change made by the user.
    EXPECT_TRUE(f.changes.empty());

    // The search ignores case and returns the first item with the prefix. In A, DEMO, ORCL, orcl2
    // that is 2 for "or", while "ORCL2" passes over the shorter ORCL and gives 3.
    EXPECT_EQ(f.combo->FindString("or"), 2);
    EXPECT_EQ(f.combo->FindString("ORCL2"), 3);
    EXPECT_EQ(f.combo->FindString("x"), -1);
    f.combo->SetItemIndex(1);
    EXPECT_EQ(f.combo->ItemIndex(), 1);
    EXPECT_EQ(f.combo->Text(), "DEMO");
    f.combo->SetText("DEMO2");
    f.combo->SetSelStart(1);
    f.combo->SetSelLength(3);
    EXPECT_EQ(f.combo->SelStart(), 1);
    EXPECT_EQ(f.combo->SelLength(), 3);
    // Positions count from 0: three characters of "DEMO2" from position 1 are "EMO".
    EXPECT_EQ(f.combo->SelText(), "EMO");
}

TEST(ComboBox, TypingInTheEditReachesTheComboBoxAndItsForm)
{
    ComboFixture f;
    TForm* form = harness::HostForm();
    std::vector<WORD> previewed;
    // With the preview on, the form's own key handler gets the keys that go to its controls.
    form->SetKeyPreview(true);
    form->SetOnKeyDown([&](TObject*, WORD& Key, TShiftState) { previewed.push_back(Key); });
    // The edit is a child of the combo box window, so that window has to exist before its edit is
    // asked for.
    HWND edit = f.combo->Handle() ? f.combo->EditHandle() : nullptr;
    ASSERT_NE(edit, nullptr);
    harness::TypeBytes(edit, "ab");
    EXPECT_EQ(f.combo->Text(), "ab");
    EXPECT_EQ(f.changes, (std::vector<std::string>{"a", "ab"}));
    EXPECT_EQ(f.keyPresses, "ab");
    harness::PressKey(edit, VK_BACK);
    // The typed letters came as characters and left no entry here; the backspace is the one key
    // that went down.
    EXPECT_EQ(f.keys, (std::vector<WORD>{VK_BACK}));
    EXPECT_EQ(previewed, (std::vector<WORD>{VK_BACK}));
    EXPECT_EQ(f.combo->Text(), "a");

    // The focus in the edit is the combo box's: the form's active control follows.
    SetFocus(edit);
    harness::Pump();
    EXPECT_TRUE(f.combo->Focused());
    EXPECT_EQ(form->ActiveControl(), f.combo.get());
    SetFocus(nullptr);
    form->SetKeyPreview(false);
    // The handler refers to the local vector, so it must be off the form before the test returns.
    form->SetOnKeyDown(nullptr);
}

TEST(ComboBox, ChoosingAnItemChangesTheText)
{
    ComboFixture f;
    f.combo->Items()->Add("one");
    f.combo->Items()->Add("two");
    HWND wnd = f.combo->Handle();
    SendMessageA(wnd, CB_SETCURSEL, 1, 0);
    // CB_SETCURSEL does not notify the parent, so the test sends the CBN_SELCHANGE that a choice
    // by the user would cause.
    SendMessageA(GetParent(wnd), WM_COMMAND, MAKEWPARAM(0, CBN_SELCHANGE), reinterpret_cast<LPARAM>(wnd));
    EXPECT_EQ(f.combo->Text(), "two");
    EXPECT_EQ(f.changes, (std::vector<std::string>{"two"}));
}

TEST(RadioGroup, ButtonsFollowItemsIndexAndColumns)
{
    auto group = std::make_unique<TRadioGroup>(nullptr);
    group->SetParent(harness::HostForm());
    group->SetBounds(0, 0, 300, 80);
    group->SetColumns(2);
    int clicks = 0;
    group->SetOnClick([&](TObject*) { ++clicks; });
    for (const char* item : {"a", "b", "c", "d"})
        group->Items()->Add(item);
    ASSERT_EQ(group->ButtonCount(), 4);
    // Adding items selects none of them.
    EXPECT_EQ(group->ItemIndex(), -1);
    group->SetItemIndex(2);
    EXPECT_TRUE(group->Buttons(2)->Checked());
    EXPECT_FALSE(group->Buttons(0)->Checked());
    // Two columns of two rows.
    EXPECT_EQ(group->Buttons(0)->Left(), group->Buttons(1)->Left());
    // Buttons fill the columns from top to bottom: a and b share the first column, c and d the
    // second, so a and c stand in the same row.
    EXPECT_LT(group->Buttons(0)->Left(), group->Buttons(2)->Left());
    EXPECT_EQ(group->Buttons(0)->Top(), group->Buttons(2)->Top());
    // Setting the index from code checks the button but is no click; BM_CLICK below is one.
    EXPECT_EQ(clicks, 0);

    HWND button = group->Buttons(1)->Handle();
    SendMessageA(button, BM_CLICK, 0, 0);
    harness::Pump();
    EXPECT_EQ(group->ItemIndex(), 1);
    EXPECT_TRUE(group->Buttons(1)->Checked());
    EXPECT_FALSE(group->Buttons(2)->Checked());
    EXPECT_EQ(clicks, 1);

    // The button removed is not the selected one, which is button 1.
    group->Items()->Delete(3);
    EXPECT_EQ(group->ButtonCount(), 3);
    group->Items()->Clear();
    EXPECT_EQ(group->ItemIndex(), -1);
}

TEST(Gauge, ClampsProgressAndPaintsTheDonePart)
{
    auto gauge = std::make_unique<TGauge>(nullptr);
    gauge->SetParent(harness::HostForm());
    gauge->SetBounds(0, 0, 102, 10);
    gauge->SetForeColor(clLime);
    gauge->SetBackColor(clWhite);
    // A text in the middle could cover the pixels sampled below.
    gauge->SetShowText(false);
    gauge->SetProgress(150);
    // The range is still 0 to 100, so 150 ends at 100 and -5 at 0.
    EXPECT_EQ(gauge->Progress(), 100);
    gauge->SetProgress(-5);
    EXPECT_EQ(gauge->Progress(), 0);
    gauge->SetProgress(25);
    EXPECT_EQ(gauge->PercentDone(), 25);
    gauge->SetMaxValue(50);
    // The progress stays 25 while the maximum drops from 100 to 50, so 25 of 50 is now 50 percent.
    EXPECT_EQ(gauge->PercentDone(), 50);

    auto bitmap = harness::PrintClient(gauge->Handle());
    // Half of the 102 pixels are done, which puts the edge near x = 51. The samples at 20 and 80
    // lie well to either side of it.
    EXPECT_EQ(harness::Rgb(bitmap->Pixel(20, 5)), harness::Rgb(clLime));
    EXPECT_EQ(harness::Rgb(bitmap->Pixel(80, 5)), harness::Rgb(clWhite));
}

TEST(Screen, CursorOverridesEveryControlUntilReset)
{
    TForm* form = harness::HostForm();
    EXPECT_EQ(Screen->Cursor(), crDefault);
    Screen->SetCursor(crHourGlass);
    HWND wnd = form->Handle();
    // The message is sent directly, so the test does not depend on where the mouse is. HTCLIENT
    // says that it is over the client area.
    SendMessageA(wnd, WM_SETCURSOR, reinterpret_cast<WPARAM>(wnd), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    EXPECT_EQ(GetCursor(), CursorHandle(crHourGlass));
    // The form's own cursor counts again once the screen's is back at crDefault.
    Screen->SetCursor(crDefault);
    form->SetCursor(crHandPoint);
    SendMessageA(wnd, WM_SETCURSOR, reinterpret_cast<WPARAM>(wnd), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    EXPECT_EQ(GetCursor(), CursorHandle(crHandPoint));
    // Put back because the next test may get the same form.
    form->SetCursor(crDefault);
}

TEST(Menus, ASubmenuChangedWhileItOpensKeepsItsHandle)
{
    // Owns the menu and the items, and frees them at the end of the test.
    auto owner = std::make_unique<TComponent>(nullptr);
    auto* menu = new TMainMenu(owner.get());
    auto* history = new TMenuItem(owner.get());
    history->SetCaption("&History");
    menu->Items()->Add(history);
    std::vector<TMenuItem*> items;
    for (int i = 0; i < 3; ++i) {
        auto* item = new TMenuItem(owner.get());
        item->SetCaption("AAA");
        history->Add(item);
        items.push_back(item);
    }
    // Runs while the submenu is opening: hides all three items, then brings the first one back
    // under a new caption, so the count falls from 3 to 1.
    history->SetOnClick([&](TObject*) {
        for (TMenuItem* item : items)
            item->SetVisible(false);
        items[0]->SetCaption("first");
        items[0]->SetVisible(true);
    });
    // Both handles are taken before the change. Windows is already opening this submenu at that
    // moment, so a rebuilt one would come too late.
    HMENU bar = menu->Handle();
    HMENU submenu = history->Handle();
    ASSERT_NE(submenu, nullptr);
    EXPECT_EQ(GetMenuItemCount(submenu), 3);

    TMessage message{WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(submenu), 1, 0};
    EXPECT_TRUE(menu->DispatchMessage(message));
    EXPECT_EQ(menu->Handle(), bar);
    EXPECT_EQ(history->Handle(), submenu);
    // Stops the test if the count is wrong, as the lines below read the item at position 0.
    ASSERT_EQ(GetMenuItemCount(submenu), 1);
    char text[32] = {};
    GetMenuStringA(submenu, 0, text, sizeof text, MF_BYPOSITION);
    EXPECT_STREQ(text, "first");
    // The command number must belong to the remaining item, or choosing it would reach another
    // one.
    EXPECT_EQ(GetMenuItemID(submenu, 0), items[0]->Command());
}

} // namespace
