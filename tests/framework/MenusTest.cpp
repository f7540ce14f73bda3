// Menu items, their system menus, commands, popup notifications and shortcuts.
#include "framework/Menus.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

std::string MenuString(HMENU Menu, int Position)
{
    // Zeroed so that a position without an item reads as an empty string.
    char text[128] = {};
    GetMenuStringA(Menu, Position, text, sizeof text, MF_BYPOSITION);
    return text;
}

struct MenuFixture
{
    // Declared first because the menu's initialiser uses it. It owns the menu and the items made
    // below, so they are freed along with it.
    std::unique_ptr<TComponent> owner = std::make_unique<TComponent>(nullptr);
    TMainMenu* menu = new TMainMenu(owner.get());
    std::vector<std::string> clicks;

    TMenuItem* Item(TMenuItem* parent, const std::string& caption, TShortCut key = scNone)
    {
        auto* item = new TMenuItem(owner.get());
        item->SetCaption(caption);
        item->SetShortCut(key);
        // The caption is captured by value, so clicks records the name an item was made with even
        // after its caption changes. The handler also keeps a pointer to the fixture, which must
        // therefore stay where it is.
        item->SetOnClick([this, caption](TObject*) { clicks.push_back(caption); });
        parent->Add(item);
        return item;
    }
};

} // namespace

TEST(Menus, ShortCutTexts)
{
    const std::pair<TShortCut, const char*> cases[] = {
        {scCtrl | 'S', "Ctrl+S"}, {scCtrl | scAlt | 'R', "Ctrl+Alt+R"}, {VK_F3, "F3"}, {VK_ESCAPE, "Esc"},
        {scShift | VK_F6, "Shift+F6"}, {scNone, ""}};
    for (const auto& c : cases)
        EXPECT_EQ(ShortCutToText(c.first), c.second);
    WORD key;
    TShiftState shift;
    // The way back: ShortCut packs a key and its modifiers into one value and ShortCutToKey takes
    // them apart again.
    ShortCutToKey(ShortCut('N', ssCtrl | ssAlt), key, shift);
    EXPECT_EQ(key, 'N');
    EXPECT_EQ(shift, static_cast<TShiftState>(ssCtrl | ssAlt));
}

TEST(Menus, BuildsTheVisibleItemsWithStateAndShortcuts)
{
    MenuFixture f;
    TMenuItem* file = f.Item(f.menu->Items(), "&File");
    TMenuItem* save = f.Item(file, "&Save", scCtrl | 'S');
    // A caption of a single dash makes a separator. It takes up a position of its own, so the item
    // after it is at 2.
    f.Item(file, "-");
    TMenuItem* exit = f.Item(file, "E&xit");
    TMenuItem* hidden = f.Item(f.menu->Items(), "&Hidden");
    f.Item(hidden, "Inside", VK_F9);
    // The hidden menu stands between the other two, so while it is hidden "&Diff" moves up to
    // position 1.
    hidden->SetVisible(false);
    f.Item(f.menu->Items(), "&Diff");
    save->SetEnabled(false);
    exit->SetChecked(true);

    // Asking for the handle builds the system menu, so the states set above must already be in it.
    HMENU bar = f.menu->Handle();
    ASSERT_EQ(GetMenuItemCount(bar), 2);
    EXPECT_EQ(MenuString(bar, 0), "&File");
    EXPECT_EQ(MenuString(bar, 1), "&Diff");
    HMENU sub = GetSubMenu(bar, 0);
    EXPECT_EQ(sub, file->Handle());
    EXPECT_EQ(MenuString(sub, 0), "&Save\tCtrl+S");
    EXPECT_TRUE(GetMenuState(sub, 0, MF_BYPOSITION) & MF_GRAYED);
    EXPECT_TRUE(GetMenuState(sub, 1, MF_BYPOSITION) & MF_SEPARATOR);
    EXPECT_TRUE(GetMenuState(sub, 2, MF_BYPOSITION) & MF_CHECKED);

    // State changes reach the built menu; showing an item rebuilds it.
    save->SetEnabled(true);
    exit->SetCaption("&Close");
    // The handles are asked for anew after each change, since a rebuild can replace the system
    // menu.
    EXPECT_FALSE(GetMenuState(file->Handle(), 0, MF_BYPOSITION) & MF_GRAYED);
    EXPECT_EQ(MenuString(file->Handle(), 2), "&Close");
    hidden->SetVisible(true);
    EXPECT_EQ(GetMenuItemCount(f.menu->Handle()), 3);
    EXPECT_EQ(MenuString(f.menu->Handle(), 1), "&Hidden");
}

TEST(Menus, CommandsAndPopupsClickTheirItems)
{
    MenuFixture f;
    TMenuItem* edit = f.Item(f.menu->Items(), "Edit");
    TMenuItem* copy = f.Item(edit, "Copy");
    f.menu->Handle();
    TMessage command{WM_COMMAND, copy->Command(), 0, 0};
    EXPECT_TRUE(f.menu->DispatchMessage(command));
    // The command still belongs to this menu, so it is reported as handled, but a disabled item is
    // not clicked. "Copy" therefore appears just once in the log.
    copy->SetEnabled(false);
    EXPECT_TRUE(f.menu->DispatchMessage(command));
    TMessage popup{WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(edit->Handle()), 0, 0};
    // The opening of a submenu clicks its parent item, which gives a program the chance to update
    // the items in it.
    EXPECT_TRUE(f.menu->DispatchMessage(popup));
    // No item has this command, so the menu leaves the message to others.
    TMessage other{WM_COMMAND, 1, 0, 0};
    EXPECT_FALSE(f.menu->DispatchMessage(other));
    EXPECT_EQ(f.clicks, (std::vector<std::string>{"Copy", "Edit"}));
}

TEST(Menus, ShortcutsClickParentsFirstAndRespectEnabled)
{
    MenuFixture f;
    TMenuItem* edit = f.Item(f.menu->Items(), "Edit");
    TMenuItem* copy = f.Item(edit, "Copy", scCtrl | 'C');
    TMenuItem* actions = f.Item(f.menu->Items(), "Actions");
    actions->SetVisible(false);
    TMenuItem* cancel = f.Item(actions, "Cancel", VK_ESCAPE);
    // The parent's click decides whether the item is enabled.
    edit->SetOnClick([&](TObject*) {
        f.clicks.push_back("Edit");
        copy->SetEnabled(false);
    });
    // The key counts as used although "Copy" never runs: the click on "Edit" comes first and
    // disables it, and the enabled state is looked at only after that.
    EXPECT_TRUE(f.menu->IsShortCut('C', ssCtrl));
    EXPECT_EQ(f.clicks, (std::vector<std::string>{"Edit"}));
    // The modifiers must match exactly; fewer or more than Ctrl find no item.
    EXPECT_FALSE(f.menu->IsShortCut('C', 0));
    EXPECT_FALSE(f.menu->IsShortCut('C', ssCtrl | ssShift));
    // Items of a hidden menu act too.
    EXPECT_TRUE(f.menu->IsShortCut(VK_ESCAPE, 0));
    EXPECT_EQ(f.clicks.back(), "Cancel");
    cancel->SetEnabled(false);
    f.clicks.clear();
    // A disabled item still uses up its key, and its parent is still clicked first.
    EXPECT_TRUE(f.menu->IsShortCut(VK_ESCAPE, 0));
    EXPECT_EQ(f.clicks, (std::vector<std::string>{"Actions"}));
}

TEST(Menus, ItemsLeaveTheTreeWhenFreed)
{
    MenuFixture f;
    TMenuItem* file = f.Item(f.menu->Items(), "File");
    TMenuItem* a = f.Item(file, "A");
    f.Item(file, "B");
    // Builds the system menu first, so that the deletion has to remove the entry there as well as
    // in the tree.
    f.menu->Handle();
    delete a;
    EXPECT_EQ(file->Count(), 1);
    EXPECT_EQ(GetMenuItemCount(file->Handle()), 1);
    // Freeing the parent frees its children; the owner then has nothing left to free twice.
    delete file;
    EXPECT_EQ(f.menu->Items()->Count(), 0);
    // Freed inside the test and not at the fixture's end, so the owner's cleanup runs right after
    // the items have gone.
    f.owner.reset();
}

TEST(Menus, MainMenuShowsInAWindow)
{
    MenuFixture f;
    f.Item(f.menu->Items(), "File");
    // The system's own STATIC class saves registering one, and the window is top level because a
    // child window cannot have a menu bar.
    HWND wnd = CreateWindowExA(0, "STATIC", "", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(wnd, nullptr);
    f.menu->SetWindow(wnd);
    EXPECT_EQ(GetMenu(wnd), f.menu->Handle());
    f.Item(f.menu->Items(), "Edit");
    // Adding an item to a menu already shown must leave the window with the current bar, not with
    // one from before the change.
    EXPECT_EQ(GetMenu(wnd), f.menu->Handle());
    EXPECT_EQ(GetMenuItemCount(GetMenu(wnd)), 2);
    // Windows destroys the menu of a window together with the window, so the bar is detached first
    // and stays with the TMainMenu.
    f.menu->SetWindow(nullptr);
    EXPECT_EQ(GetMenu(wnd), nullptr);
    DestroyWindow(wnd);
}

TEST(Menus, ItemsOfAHiddenMenuChangeWithoutRebuildingTheBar)
{
    // Enabling or checking an item that has no system item (it lies in a hidden menu) must
    // not rebuild the window's menu bar: that changes the frame and lays the window out.
    MenuFixture f;
    f.Item(f.menu->Items(), "File");
    TMenuItem* hidden = f.Item(f.menu->Items(), "Actions");
    TMenuItem* inHidden = f.Item(hidden, "Compare");
    // The second way to have no system item: this one is hidden itself, inside a menu that is
    // visible.
    TMenuItem* hiddenItem = f.Item(f.menu->Items()->Items(0), "Secret");
    hidden->SetVisible(false);
    hiddenItem->SetVisible(false);
    HWND wnd = CreateWindowExA(0, "STATIC", "", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(wnd, nullptr);
    f.menu->SetWindow(wnd);
    // Kept for comparison: the same handle after the changes below is the sign that the bar was
    // not rebuilt.
    const HMENU bar = GetMenu(wnd);
    ASSERT_EQ(GetMenuItemCount(bar), 1);
    inHidden->SetEnabled(false);
    inHidden->SetChecked(true);
    hiddenItem->SetEnabled(false);
    EXPECT_EQ(GetMenu(wnd), bar);
    EXPECT_EQ(f.menu->Handle(), bar);

    // The state is there when the menu is shown.
    hidden->SetVisible(true);
    ASSERT_EQ(GetMenuItemCount(GetMenu(wnd)), 2);
    // "Actions" follows "File", so once shown it is at position 1.
    HMENU actions = GetSubMenu(GetMenu(wnd), 1);
    ASSERT_NE(actions, nullptr);
    const UINT state = GetMenuState(actions, 0, MF_BYPOSITION);
    EXPECT_TRUE(state & MF_GRAYED);
    EXPECT_TRUE(state & MF_CHECKED);
    f.menu->SetWindow(nullptr);
    DestroyWindow(wnd);
}

namespace {

TEST(Menus, AControlForgetsItsPopupMenuWhenTheMenuGoes)
{
    TControl first(nullptr);
    TControl second(nullptr);
    // Both menus have no owner, so the test decides when each one goes.
    auto* menu = new TPopupMenu(nullptr);
    auto* other = new TPopupMenu(nullptr);
    first.SetPopupMenu(menu);
    second.SetPopupMenu(menu);
    first.SetPopupMenu(other);
    // The control has moved to the other menu and back. Deleting that other menu must not clear
    // its present one, and deleting the present one must still reach both controls.
    first.SetPopupMenu(menu);
    delete other;
    EXPECT_EQ(first.PopupMenu(), menu);
    delete menu;
    EXPECT_EQ(first.PopupMenu(), nullptr);
    EXPECT_EQ(second.PopupMenu(), nullptr);
}

} // namespace
