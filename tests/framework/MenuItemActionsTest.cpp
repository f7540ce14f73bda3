// Menu items linked to actions, the items' drawing operations and the process's popup list.
#include "framework/ActnList.h"
#include "framework/Forms.h"
#include "framework/Menus.h"

#include "MenuTestForm.h"
#include "WindowHarness.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace menuitemactions {

// An item that records how the menu reached its drawing operations.
class TRecordingItem : public TMenuItem
{
public:
    using TMenuItem::TMenuItem;
    void AdvancedDrawItem(TCanvas* ACanvas, const RECT& ARect, UINT State, bool TopLevel) override
    {
        Calls.push_back(std::string("draw ") + (State & ODS_SELECTED ? "selected " : "") + (TopLevel ? "bar" : "popup"));
        TMenuItem::AdvancedDrawItem(ACanvas, ARect, State, TopLevel);
    }
    // The 1000 added after the base class has measured is a marker: a width above it in the
    // system's struct shows that the item's own answer got there.
    void MeasureItem(TCanvas* ACanvas, int& Width, int& Height) override
    {
        TMenuItem::MeasureItem(ACanvas, Width, Height);
        Width += 1000;
        Calls.push_back("measure");
    }
    // Tells a change that the built menu can take in place from one that needs the menu built
    // anew.
    void MenuChanged(bool Rebuild) override
    {
        Calls.push_back(Rebuild ? "rebuild" : "change");
        TMenuItem::MenuChanged(Rebuild);
    }
    std::vector<std::string> Calls;
};

// A popup list that counts the messages it gets.
class TCountingPopupList : public TPopupList
{
public:
    int Commands = 0;

protected:
    void WndProc(TMessage& Message) override
    {
        // The comparison adds 1 or 0. The message still goes on to the base class, which does the
        // real dispatch.
        Commands += Message.Msg == WM_COMMAND;
        TPopupList::WndProc(Message);
    }
};

std::string MenuText(HMENU Menu, int Position)
{
    // The buffer starts zeroed, so a failed call gives an empty string.
    char text[128] = {};
    GetMenuStringA(Menu, Position, text, sizeof text, MF_BYPOSITION);
    return text;
}

} // namespace menuitemactions

using namespace menuitemactions;

TEST(MenuItemActions, AnItemFollowsItsActionWhileItAgrees)
{
    std::unique_ptr<harness::TMenuTestForm> form(CreateForm<harness::TMenuTestForm>(nullptr));
    TMenuItem* file = form->Add(form->Menu->Items(), "&File");
    TMenuItem* item = form->Add(file, "");
    form->HandleNeeded();
    // Created with new because the test deletes it by hand, ahead of the form that owns it, to see
    // the item let go of it.
    auto* owned = new TCustomAction(form.get());
    TCustomAction& action = *owned;
    action.SetCaption("&Save");
    action.SetShortCut(scCtrl | 'S');
    action.SetHint("Save|Saves the file");
    int executed = 0;
    action.SetOnExecute([&](TObject*) { ++executed; });
    item->SetAction(&action);
    EXPECT_EQ(item->Caption(), "&Save");
    EXPECT_EQ(item->Hint(), "Save|Saves the file");
    // The system's menu text joins the caption and the shortcut's name with a tab.
    EXPECT_EQ(MenuText(file->Handle(), 0), "&Save\tCtrl+S");
    action.SetEnabled(false);
    action.SetChecked(true);
    EXPECT_FALSE(item->Enabled());
    EXPECT_TRUE(item->Checked());
    action.SetEnabled(true);
    item->Click();
    EXPECT_EQ(executed, 1);
    // Other mnemonics and case still follow; another caption does not.
    item->SetCaption("sa&ve");
    action.SetCaption("Save &As");
    EXPECT_EQ(item->Caption(), "Save &As");
    item->SetCaption("Mine");
    action.SetCaption("&Store");
    EXPECT_EQ(item->Caption(), "Mine");
    // A freed action leaves the item.
    delete owned;
    EXPECT_EQ(item->Action(), nullptr);
}

TEST(MenuItemActions, ThoseOfASubmenuUpdateAsItOpens)
{
    std::unique_ptr<harness::TMenuTestForm> form(CreateForm<harness::TMenuTestForm>(nullptr));
    TMenuItem* file = form->Add(form->Menu->Items(), "&File");
    TMenuItem* item = form->Add(file, "Item");
    form->HandleNeeded();
    TCustomAction action(form.get());
    int updates = 0;
    action.SetOnUpdate([&](TObject*) { ++updates; });
    item->SetAction(&action);
    // Windows sends this message before a submenu opens, with the submenu's handle in WParam.
    // Sending it by hand spares the test from showing a menu.
    TMessage open{WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(file->Handle()), 0, 0};
    EXPECT_TRUE(form->Menu->DispatchMessage(open));
    // The count covers the linking above too, so SetAction alone must not have run OnUpdate.
    EXPECT_EQ(updates, 1);
}

TEST(MenuItemActions, TheMenuDrawsAndMeasuresThroughTheItem)
{
    std::unique_ptr<harness::TMenuTestForm> form(CreateForm<harness::TMenuTestForm>(nullptr));
    auto* bar = new TRecordingItem(form.get());
    bar->SetCaption("&Bar");
    form->Menu->Items()->Add(bar);
    auto* item = new TRecordingItem(form.get());
    item->SetCaption("&Item");
    bar->Add(item);
    form->Menu->SetOwnerDraw(true);
    form->HandleNeeded();
    // Drops what building the menu has logged, so that only the two changes below are compared.
    item->Calls.clear();
    item->SetCaption("&Other");
    item->SetVisible(false);
    EXPECT_EQ(item->Calls, (std::vector<std::string>{"change", "rebuild"}));
    // The item needs its place in the menu again before it is drawn. Both logs are cleared after
    // that, as showing it logs a change as well.
    item->SetVisible(true);
    item->Calls.clear();
    bar->Calls.clear();
    TBitmap bitmap(100, 20);
    for (TRecordingItem* target : {bar, item}) {
        // The struct names the item by its command and draws into the bitmap's canvas, so no menu
        // has to be on screen. Its selected state must come through to the item.
        DRAWITEMSTRUCT draw{ODT_MENU, 0, target->Command(), ODA_DRAWENTIRE, ODS_SELECTED, nullptr,
                            bitmap.Canvas()->Handle(), {0, 0, 100, 20}, 0};
        TMessage paint{WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&draw), 0};
        EXPECT_TRUE(form->Menu->DispatchMessage(paint));
    }
    // This item lies directly on the menu bar and is drawn as top level; the one below it counts
    // as a popup item.
    EXPECT_EQ(bar->Calls, std::vector<std::string>{"draw selected bar"});
    MEASUREITEMSTRUCT info{ODT_MENU, 0, item->Command(), 0, 0, 0};
    TMessage measure{WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&info), 0};
    EXPECT_TRUE(form->Menu->DispatchMessage(measure));
    EXPECT_EQ(item->Calls, (std::vector<std::string>{"draw selected popup", "measure"}));
    EXPECT_GT(info.itemWidth, 1000u);
}

TEST(MenuItemActions, PopupMenusAreTrackedThroughTheProcesssPopupList)
{
    // The process's list is swapped before the form and its popup menu exist, because the menu
    // joins whichever list is current. It is put back once they are gone.
    TPopupList* saved = PopupList;
    TCountingPopupList list;
    PopupList = &list;
    {
        std::unique_ptr<harness::TMenuTestForm> form(CreateForm<harness::TMenuTestForm>(nullptr));
        auto* menu = new TPopupMenu(form.get());
        TMenuItem* item = form->Add(menu->Items(), "&Run");
        form->Add(menu->Items(), "&Stop");
        ASSERT_EQ(list.Count(), 1);
        EXPECT_EQ(list.Items(0), menu);
        EXPECT_EQ(menu->Window(), list.Window());
        int clicks = 0;
        item->SetOnClick([&](TObject*) { ++clicks; });
        // The popup menu has no window of its own but shares the list's, so the command passes
        // through the list, which finds the menu and clicks the item.
        SendMessageA(menu->Window(), WM_COMMAND, MAKEWPARAM(item->Command(), 0), 0);
        EXPECT_EQ(clicks, 1);
        EXPECT_EQ(list.Commands, 1);
        // Aligned to the point: the menu's right edge at it.
        for (TPopupAlignment alignment : {paLeft, paRight}) {
            menu->SetAlignment(alignment);
            RECT shown{};
            EXPECT_TRUE(harness::OpensMenu([&] { menu->Popup(500, 300); }, &shown));
            EXPECT_EQ(alignment == paRight ? shown.right : shown.left, 500) << alignment;
        }
    }
    // The form's end frees the menu it owns, and the menu must have left the list by then.
    EXPECT_EQ(list.Count(), 0);
    PopupList = saved;
}
