// What the default theme's tests share: the started layer's theme, the two roads, the table of
// item states and every operation of the theme as a call over one item.
#pragma once

#include "framework/ImgList.h"
#include "ui/theme/Thm.h"
#include "ui/theme/ThmDefaultTheme.h"
#include "ui/theme/ThmThemes.h"

#include "ThemeFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

// Base for tests of the default theme. The layer has to be started before Theme() is used, since
// it reads the active theme at each call and keeps no copy.
class DefaultThemeLayer : public ThemedLayer
{
protected:
    // Casting to a reference makes a different active theme throw std::bad_cast, so a test cannot
    // go on with the wrong class.
    static TThmDefaultTheme& Theme() { return dynamic_cast<TThmDefaultTheme&>(*Nexus->ActiveTheme()); }
};

// The roads a theme paints by: visual styles as the prefix gives them (Wine's Light theme),
// and the classic one, taken as a program would be told of it: the manager's switch off and a
// WM_THEMECHANGED to its window.
struct TThemeRoad
{
    const char* Name;
    bool Classic;
};
inline const TThemeRoad kThemeRoads[] = {{"visual styles", false}, {"classic", true}};

// Puts the started layer on one road. The choice outlasts the call, as nothing here restores the
// former road; a test that goes through kThemeRoads calls this at the start of each turn.
inline void TakeThemeRoad(const TThemeRoad& Road)
{
    // The switch is set before the message, so that whatever reacts to the message already finds
    // the new value.
    ThemeManager->SetVisualStylesSwitch(!Road.Classic);
    // SendMessage returns only after the window has handled the message, so the caller can paint
    // by the new road at once.
    SendMessageA(ThemeManager->Handle(), WM_THEMECHANGED, 0, 0);
}

// Builds an item from its view kind alone as an enabled, idle toolbar item in an active window;
// further arguments change one state each. They are positional, so a late one such as Vertical
// needs all those before it spelled out. Hover takes one of the hv values, not just 0 or 1.
inline TThemeItemInfo ThemeItem(int32_t ViewKind, uint8_t Enabled = 1, uint8_t Hover = 0, uint8_t Pushed = 0,
                                uint8_t Checked = 0, uint8_t SplitPart = 0, uint8_t Vertical = 0,
                                int32_t Options = ioToolbarStyle | ioWindowActive)
{
    // The braces value-initialise the item, so the members not assigned below do not hold leftover
    // stack contents that would make painting vary from run to run.
    TThemeItemInfo item{};
    item.ViewKind = ViewKind;
    item.Options = Options;
    item.Enabled = Enabled;
    item.Hover = Hover;
    item.Pushed = Pushed;
    item.Checked = Checked;
    item.SplitPart = SplitPart;
    item.Vertical = Vertical;
    return item;
}

struct TNamedItem
{
    // Kind and state in words, such as "$1000 checked hot", to tell the rows apart in a failure
    // message.
    std::string Name;
    TThemeItemInfo Item;
};

// The states controls paint, for each view kind they use: flat button or label, normal button,
// edit frame, neutral frame; then menu items, which only the unreached operations meet.
inline std::vector<TNamedItem> ThemeItemTable()
{
    // Twelve states for each of the four kinds and four menu rows make 52 items. The order is
    // fixed, so results taken item by item can be compared between runs.
    std::vector<TNamedItem> table;
    const std::pair<const char*, int32_t> kinds[] = {{"$1000", 0x1000}, {"$1200", 0x1200}, {"$1201", 0x1201}, {"0", 0}};
    for (const auto& [kindName, kind] : kinds) {
        const std::string k = kindName;
        table.push_back({k + " enabled", ThemeItem(kind)});
        table.push_back({k + " disabled", ThemeItem(kind, 0)});
        // A disabled item under the mouse has a hover value of its own, hvDisabledHot, instead of
        // hvHot.
        table.push_back({k + " disabled hot", ThemeItem(kind, 0, hvDisabledHot)});
        table.push_back({k + " hot", ThemeItem(kind, 1, hvHot)});
        // Pushed comes with hot, as the mouse is over a button while it presses it.
        table.push_back({k + " pushed", ThemeItem(kind, 1, hvHot, 1)});
        table.push_back({k + " checked", ThemeItem(kind, 1, 0, 0, 1)});
        table.push_back({k + " checked hot", ThemeItem(kind, 1, hvHot, 0, 1)});
        // Split 0 repeats the plain enabled item under another name; 1 to 3 are the values that
        // differ.
        for (uint8_t split = 0; split <= 3; ++split)
            table.push_back({k + " split " + std::to_string(split), ThemeItem(kind, 1, 0, 0, 0, split)});
        table.push_back({k + " vertical", ThemeItem(kind, 1, 0, 0, 0, 0, 1)});
    }
    // The menu rows give their options in full, because the default would add ioToolbarStyle and
    // make them toolbar items.
    table.push_back({"menu item", ThemeItem(0x2001, 1, 0, 0, 0, 0, 0, ioWindowActive)});
    table.push_back({"menu item hovered", ThemeItem(0x2001, 1, hvHot, 0, 0, 0, 0, ioWindowActive | ioSubmenuArrow)});
    table.push_back({"menu item split", ThemeItem(0x2001, 1, hvHot, 0, 1, 0, 0, ioWindowActive | ioSplitDropDown)});
    // The only row without ioWindowActive: a pushed, hot item in a window that is not active.
    table.push_back({"menu bar inactive", ThemeItem(0x1002, 1, hvHot, 1, 0, 0, 0, ioToolbarStyle)});
    return table;
}

// One theme call under a common signature, so that a test can run any operation over any item in a
// plain loop. Run returns nothing: values the theme answers are dropped, and what remains to
// compare is the canvas.
struct TThemeOperation
{
    const char* Name;
    bool Reached; // painted by a control of the system
    std::function<void(TThmTheme& Theme, TCanvas* Canvas, const TThemeItemInfo& Item, TImageList* Images)> Run;
};

// Every operation of the theme once over an item, into a 60 x 30 area of Canvas.
inline std::vector<TThemeOperation> ThemeOperations()
{
    // Leaves a margin of 2 pixels inside the 60 x 30 area. The lambdas copy r and editInfo, since
    // they are returned and called after this function's locals are gone; a capture by reference
    // would dangle.
    const RECT r{2, 2, 58, 28};
    using I = const TThemeItemInfo&;
    // Derives the edit's button from the item, so that the frame and the button drawn alone show
    // the same state. Vertical items get a spin button, others a drop-down. Checked is borrowed
    // for a pressed lower half: a checked, hot item gives ebsHot | ebsLowerPushed.
    auto editInfo = [](I Item) {
        TThemeEditInfo e;
        e.RightButtonWidth = 13;
        e.RightButton = {Item.Vertical ? ebSpin : ebDropDown,
                         (Item.Enabled ? 0 : ebsDisabled) | (Item.Hover ? ebsHot : 0) | (Item.Pushed ? ebsPushed : 0) |
                             (Item.Checked ? ebsLowerPushed : 0)};
        return e;
    };
    // The table belongs to the default theme: its last row, ResetColors, casts T to
    // TThmDefaultTheme and throws std::bad_cast for another class.
    return {
        {"GetToolbarViewColor", true, [](TThmTheme& T, TCanvas*, I, TImageList*) { T.GetToolbarViewColor(); }},
        {"ImageOffsetOf", true, [](TThmTheme& T, TCanvas* C, I Item, TImageList* L) { T.ImageOffsetOf(C, Item, L); }},
        {"ItemColorOf", true, [](TThmTheme& T, TCanvas*, I Item, TImageList*) { T.ItemColorOf(Item); }},
        {"ItemTextColorOf", true, [](TThmTheme& T, TCanvas*, I Item, TImageList*) { T.ItemTextColorOf(Item); }},
        {"ItemImageBackColor", true, [](TThmTheme& T, TCanvas*, I Item, TImageList*) { T.ItemImageBackColor(Item); }},
        {"GetMarginsById", true,
         [](TThmTheme& T, TCanvas*, I, TImageList*) {
             TThemeMargins m;
             for (int id = 0; id <= 4; ++id)
                 T.GetMarginsById(id, m);
         }},
        {"GetReservedCode", true, [](TThmTheme& T, TCanvas*, I, TImageList*) { T.GetReservedCode(); }},
        {"ViewBorderOf", true,
         [](TThmTheme& T, TCanvas*, I Item, TImageList*) {
             // Asked twice, for the bare kind and with the floating and resizable flags added; the
             // second answer overwrites the first.
             POINT p;
             T.ViewBorderOf(Item.ViewKind, p);
             T.ViewBorderOf(Item.ViewKind | vkFloating | vkResizable, p);
         }},
        {"ViewColorOf", true, [](TThmTheme& T, TCanvas*, I Item, TImageList*) { T.ViewColorOf(Item.ViewKind); }},
        {"ViewMarginsOf", true,
         [](TThmTheme& T, TCanvas*, I Item, TImageList*) {
             TThemeMargins m;
             T.ViewMarginsOf(Item.ViewKind | vkFloating, m);
         }},
        {"PaintBackground", true,
         [r](TThmTheme& T, TCanvas* C, I Item, TImageList*) {
             // The colour is asked of the same theme and kind, so the background is painted as the
             // theme itself would colour that view. Checked items pass true for the flag, all
             // others false.
             T.PaintBackground(C, r, r, RECT{0, 0, 30, 30}, T.ViewColorOf(Item.ViewKind), Item.Checked != 0,
                               Item.ViewKind);
         }},
        {"PaintButtonFace", true, [r](TThmTheme& T, TCanvas* C, I Item, TImageList*) { T.PaintButtonFace(C, r, Item); }},
        {"PaintItemCaption", true,
         [r](TThmTheme& T, TCanvas* C, I Item, TImageList*) {
             // The caption has two-byte characters whose second byte is 0x5C, the value of a
             // backslash. Text handled byte by byte would cut or misread it.
             T.PaintItemCaption(C, r, Item, "\x83\x41\x83\x5C\x95\x5C OK", DT_SINGLELINE | DT_CENTER | DT_VCENTER,
                                Item.Vertical != 0);
         }},
        {"PaintCheckGlyph", false, [r](TThmTheme& T, TCanvas* C, I Item, TImageList*) { T.PaintCheckGlyph(C, r, Item); }},
        {"PaintChevronButton", false,
         [r](TThmTheme& T, TCanvas* C, I Item, TImageList*) { T.PaintChevronButton(C, r, Item); }},
        {"DrawEditFrame", true,
         [r, editInfo](TThmTheme& T, TCanvas* C, I Item, TImageList*) { T.DrawEditFrame(C, r, Item, editInfo(Item)); }},
        {"DrawEditButton", true,
         [editInfo](TThmTheme& T, TCanvas* C, I Item, TImageList*) {
             // The button alone, in a rectangle of its own near the right edge, with the state
             // that DrawEditFrame gets from the same item.
             T.DrawEditButton(C, RECT{40, 2, 54, 24}, Item, editInfo(Item).RightButton);
         }},
        {"PaintDockBackground", true,
         [r](TThmTheme& T, TCanvas* C, I Item, TImageList*) { T.PaintDockBackground(C, r, r, Item.SplitPart + 1); }},
        {"PaintDockPanelFrame", false,
         [r](TThmTheme& T, TCanvas* C, I Item, TImageList*) {
             TThemeDockPanelFrame f;
             f.ViewKind = vkDockPanel;
             f.Vertical = Item.Vertical;
             // Enabled adds 1, hover 2 and pushed 4, so an enabled, hovered and pushed item gives
             // 7 and a plain disabled one 0.
             f.CloseButtonState = (Item.Enabled ? 1 : 0) | (Item.Hover ? 2 : 0) | (Item.Pushed ? 4 : 0);
             f.Caption = "\x83\x5C Panel";
             T.PaintDockPanelFrame(C, r, f);
         }},
        {"PaintDropDownGlyph", true,
         [r](TThmTheme& T, TCanvas* C, I Item, TImageList*) { T.PaintDropDownGlyph(C, r, Item); }},
        {"PaintFloatingFrame", true,
         [](TThmTheme& T, TCanvas* C, I Item, TImageList*) {
             TThemeFloatingFrame f;
             f.ViewKind = Item.ViewKind;
             // The client's 50 pixels and a border of 3 on each side make the 56 of the rectangle
             // below; a change to one has to be matched in the others.
             f.ClientWidth = 50;
             f.ClientHeight = 4;
             f.ShowCaption = true;
             f.BorderSize = {3, 3};
             // Bit 1 is set even for a disabled item, unlike in the dock panel above. Here Enabled
             // decides whether the frame is active.
             f.CloseButtonState = 1 | (Item.Hover ? 2 : 0) | (Item.Pushed ? 4 : 0);
             f.RedrawParts = 7;
             // The space after \x5C is needed: F is a hexadecimal digit and would otherwise be
             // read as part of the escape.
             f.Caption = "\x95\x5C Float";
             f.Active = Item.Enabled;
             T.PaintFloatingFrame(C, RECT{0, 0, 56, 26}, f);
         }},
        {"PaintEditBorder", true, [r](TThmTheme& T, TCanvas* C, I Item, TImageList*) { T.PaintEditBorder(C, r, Item); }},
        {"PaintItemImage", true,
         [](TThmTheme& T, TCanvas* C, I Item, TImageList* L) { T.PaintItemImage(C, RECT{4, 4, 20, 20}, Item, L, 0); }},
        {"DrawCaptionButton", false,
         [r](TThmTheme& T, TCanvas* C, I Item, TImageList*) {
             // The kinds are drawn over one another in the same rectangle, so the last stays on
             // top and an earlier one shows only where later ones leave its pixels alone.
             for (int kind : {0, 1, 3})
                 T.DrawCaptionButton(C, RECT{2, 2, 18, 16}, Item, kind);
         }},
        {"PaintMenuItemFace", false,
         [r](TThmTheme& T, TCanvas* C, I Item, TImageList*) {
             // Works on a copy, because the item is const and shared by all operations. The two
             // members set here are ones ThemeItem does not assign.
             TThemeItemInfo menu = Item;
             menu.ImageStripWidth = 20;
             menu.ImageInfo[1] = 1;
             T.PaintMenuItemFace(C, r, menu);
         }},
        {"PaintMenuItemHighlight", false,
         [r](TThmTheme& T, TCanvas* C, I Item, TImageList*) { T.PaintMenuItemHighlight(C, r, Item); }},
        {"PaintScrollArrow", false,
         [](TThmTheme& T, TCanvas* C, I Item, TImageList*) {
             for (int direction = 1; direction <= 4; ++direction)
                 T.PaintScrollArrow(C, RECT{2, 2, 18, 14}, direction, Item.Pushed != 0);
         }},
        {"PaintPopupFrame", false,
         [r](TThmTheme& T, TCanvas* C, I, TImageList*) {
             // A fresh frame for each kind, so no value carries over from one call to the next.
             for (int32_t kind : {0x2001, 0x2002, 0x2004, 0x2008}) {
                 TThemePopupFrame f;
                 f.ViewKind = kind;
                 T.PaintPopupFrame(C, r, f);
             }
         }},
        {"PaintSeparatorLine", false,
         [r](TThmTheme& T, TCanvas* C, I Item, TImageList*) {
             // Covers the four pairs of flags, ending with both true.
             for (bool horizontal : {false, true})
                 for (bool inset : {false, true})
                     T.PaintSeparatorLine(C, r, Item, horizontal, inset);
         }},
        {"PaintToolWindowFrame", true,
         [](TThmTheme& T, TCanvas* C, I Item, TImageList*) {
             TThemeToolWindowFrame f;
             f.ViewKind = 0x1004;
             f.Vertical = Item.Vertical;
             f.AllowDrag = true;
             f.BorderStyle = 1;
             f.BorderSize = {2, 2};
             // Split parts 0 to 3 give the styles 0, 1, 2 and 0 again, so the value stays below 3.
             f.DragHandleStyle = Item.SplitPart % 3;
             // A disabled item clears the whole state, hover and pushed included, where the dock
             // panel drops only bit 1.
             f.CloseButtonState = Item.Enabled ? (1 | (Item.Hover ? 2 : 0) | (Item.Pushed ? 4 : 0)) : 0;
             f.EffectiveColor = T.ViewColorOf(0x1004);
             T.PaintToolWindowFrame(C, RECT{0, 0, 60, 30}, f);
         }},
        {"PaintCheckOrRadio", false,
         [](TThmTheme& T, TCanvas* C, I Item, TImageList*) {
             // Packs the item into bits, with 4 standing for disabled, the reverse of the Enabled
             // field. Bit 2 is borrowed from split part 1. A checked enabled item gives 1, a
             // disabled one 4, and an enabled one both hovered and pushed 8 + 16 = 24.
             const int state = (Item.Checked ? 1 : 0) | (Item.SplitPart == 1 ? 2 : 0) | (Item.Enabled ? 0 : 4) |
                               (Item.Hover ? 8 : 0) | (Item.Pushed ? 16 : 0);
             // Kinds 1 and 2 go side by side, at 2 to 15 and 20 to 33, so neither covers the
             // other.
             T.PaintCheckOrRadio(C, RECT{2, 2, 15, 15}, 1, state, 0);
             T.PaintCheckOrRadio(C, RECT{20, 2, 33, 15}, 2, state, 0);
         }},
        {"PaintStatusBarPart", false,
         [r](TThmTheme& T, TCanvas* C, I, TImageList*) {
             for (int part = 0; part <= 3; ++part)
                 T.PaintStatusBarPart(C, r, part);
         }},
        {"PaintTabBody", true, [r](TThmTheme& T, TCanvas* C, I, TImageList*) { T.PaintTabBody(C, r, 1, 1); }},
        {"GetIntegerMetric", true,
         [](TThmTheme& T, TCanvas*, I, TImageList*) {
             // Walks a range of indexes and drops the answers, so this row shows only that each
             // call returns and what it leaves on the canvas.
             for (int i = 0; i <= 70; ++i)
                 T.GetIntegerMetric(i);
         }},
        {"GetBooleanMetric", true,
         [](TThmTheme& T, TCanvas*, I, TImageList*) {
             for (int i = 0; i <= 8; ++i)
                 T.GetBooleanMetric(i);
         }},
        {"ResetColors", true,
         [](TThmTheme& T, TCanvas*, I, TImageList*) { dynamic_cast<TThmDefaultTheme&>(T).ResetColors(); }},
    };
}

// A 16 x 16 image of two colours on a transparent ground.
inline void AddThemeTestImage(TImageList& Images)
{
    // The size has to agree with the 16 rows of 16 characters built below.
    Images.SetSize(16, 16);
    std::vector<std::string> rows(16, std::string(16, '.'));
    // Fills the square from 3 to 12 and leaves a border of three "." pixels, which have no entry
    // in the colour list and so stay transparent. The remainder makes diagonal stripes: at (3,3)
    // the sum 6 divides by 3 and gives 'w', at (4,3) the sum 7 gives 'b'.
    for (int y = 3; y < 13; ++y)
        for (int x = 3; x < 13; ++x)
            rows[y][x] = (x + y) % 3 ? 'b' : 'w';
    Images.AddPattern(rows, {{'b', 0x803010}, {'w', 0xF0F0F0}});
}
