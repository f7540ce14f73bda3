// A control's context menu on WM_CONTEXTMENU: at the mouse, from the keyboard at the point the
// control gives, the parent's menu for a control without one, and the chosen item clicked.
#include "framework/ExtCtrls.h"
#include "framework/Forms.h"
#include "framework/Menus.h"

#include "WindowHarness.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// A control that wants a keyboard's context menu at a point of its own.
class TPointedPanel : public TPanel
{
public:
    using TPanel::TPanel;
    POINT KeyboardPopupPoint() const override { return {25, 15}; }
};

TEST(ContextMenu, OpensAtTheMouseTheControlsPointOrTheParents)
{
    std::unique_ptr<TPanel> parent = std::make_unique<TPanel>(nullptr);
    parent->SetParent(harness::HostForm());
    parent->SetBounds(0, 0, 200, 150);
    auto* child = new TPointedPanel(parent.get());
    child->SetParent(parent.get());
    child->SetBounds(50, 40, 100, 80);
    auto* parentMenu = new TPopupMenu(parent.get());
    auto* childMenu = new TPopupMenu(parent.get());
    std::vector<std::string> clicks;
    for (TPopupMenu* menu : {parentMenu, childMenu}) {
        auto* item = new TMenuItem(menu);
        const std::string name = menu == parentMenu ? "parent" : "child";
        item->SetCaption(name);
        item->SetOnClick([&clicks, name](TObject*) { clicks.push_back(name); });
        menu->Items()->Add(item);
    }
    parent->SetPopupMenu(parentMenu);
    HWND wnd = child->Handle();
    harness::Pump();

    POINT mouse{10, 10}, keyboard{25, 15};
    ClientToScreen(wnd, &mouse);
    ClientToScreen(wnd, &keyboard);
    struct Case
    {
        const char* Name;
        bool ChildMenu;
        LPARAM Point;
        POINT At;
    };
    const Case cases[] = {
        {"at the mouse", true, MAKELPARAM(mouse.x, mouse.y), mouse},
        {"from the keyboard at the control's point", true, MAKELPARAM(-1, -1), keyboard},
        {"without a menu of its own the parent's opens", false, MAKELPARAM(mouse.x, mouse.y), mouse},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        child->SetPopupMenu(c.ChildMenu ? childMenu : nullptr);
        RECT rect{};
        ASSERT_TRUE(harness::OpensMenu([&] { SendMessageA(wnd, WM_CONTEXTMENU, WPARAM(wnd), c.Point); }, &rect));
        EXPECT_EQ(rect.left, c.At.x);
        EXPECT_EQ(rect.top, c.At.y);
    }
    // The menu key and Shift+F10 ask for it so through the system.
    child->SetPopupMenu(childMenu);
    struct Key
    {
        const char* Name;
        UINT Down, Up;
        WORD Code;
        bool Shift;
    };
    for (const Key& k : {Key{"the menu key", WM_KEYDOWN, WM_KEYUP, VK_APPS, false},
                         Key{"Shift+F10", WM_SYSKEYDOWN, WM_SYSKEYUP, VK_F10, true}}) {
        SCOPED_TRACE(k.Name);
        std::unique_ptr<harness::HeldKeys> shift(k.Shift ? new harness::HeldKeys({VK_SHIFT}) : nullptr);
        RECT rect{};
        EXPECT_TRUE(harness::OpensMenu(
            [&] {
                PostMessageA(wnd, k.Down, k.Code, 1);
                PostMessageA(wnd, k.Up, k.Code, LPARAM(0xC0000001u));
                harness::Pump();
            },
            &rect));
        EXPECT_EQ(rect.left, keyboard.x);
        EXPECT_EQ(rect.top, keyboard.y);
    }

    // A menu without items does not open.
    auto* empty = new TPopupMenu(parent.get());
    child->SetPopupMenu(empty);
    parent->SetPopupMenu(nullptr);
    EXPECT_FALSE(harness::OpensMenu([&] { SendMessageA(wnd, WM_CONTEXTMENU, WPARAM(wnd), MAKELPARAM(mouse.x, mouse.y)); }));

    // The chosen item's command comes back through the menu's window.
    for (TPopupMenu* menu : {childMenu, parentMenu})
        SendMessageA(menu->Window(), WM_COMMAND, MAKEWPARAM(menu->Items()->Items(0)->Command(), 0), 0);
    EXPECT_EQ(clicks, (std::vector<std::string>{"child", "parent"}));
}

} // namespace
