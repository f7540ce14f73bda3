// Owner-drawn menus on real windows, the screen's form list and hooks of the application's
// window.
#include "framework/Forms.h"
#include "framework/Menus.h"
#include "framework/StdCtrls.h"

#include "WindowHarness.h"
#include "MenuTestForm.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Returns the type flags of the item at a position. The structure starts zeroed, so a failed query
// reads as no flags at all.
UINT ItemType(HMENU Menu, int Position)
{
    MENUITEMINFOA info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_FTYPE;
    // TRUE makes the second argument a position; with FALSE it would be taken as a command
    // identifier.
    GetMenuItemInfoA(Menu, Position, TRUE, &info);
    return info.fType;
}

// Reads the string the menu itself holds, up to 127 characters. The buffer starts zeroed, so an
// item without text gives an empty string.
std::string ItemCaption(HMENU Menu, int Position)
{
    char text[128] = {};
    GetMenuStringA(Menu, Position, text, sizeof text, MF_BYPOSITION);
    return text;
}

// A form whose menu bar gets its messages, as the program's forms route them.
class MenuForm : public harness::TMenuTestForm
{
public:
    explicit MenuForm(TComponent* AOwner) : TMenuTestForm(AOwner)
    {
        // The order of these calls fixes the positions the tests use: in the File menu "Open" is
        // 0, the separator 1 and "Quit" 2.
        File = Add(Menu->Items(), "&File");
        Open = Add(File, "&Open", scCtrl | 'O');
        Separator = Add(File, "-");
        Quit = Add(File, "&Quit");
        SetBounds(60, 60, 300, 200);
    }
    TMenuItem *File, *Open, *Separator, *Quit;
};

} // namespace

TEST(OwnerDrawMenus, EveryItemIsOwnerDrawnAndKeepsItsString)
{
    std::unique_ptr<MenuForm> form(CreateForm<MenuForm>(nullptr));
    form->HandleNeeded();
    // Switched on after the window and its menu exist, so the items already there have to change.
    form->Menu->SetOwnerDraw(true);
    HMENU bar = GetMenu(form->Handle());
    ASSERT_EQ(bar, form->Menu->Handle());
    HMENU file = GetSubMenu(bar, 0);
    EXPECT_TRUE(ItemType(bar, 0) & MFT_OWNERDRAW);
    // Compared for equality, not by a mask: the separator must keep its own flag beside the
    // owner-draw one and carry no other.
    EXPECT_EQ(ItemType(file, 1), static_cast<UINT>(MFT_OWNERDRAW | MFT_SEPARATOR));
    EXPECT_EQ(ItemCaption(file, 0), "&Open\tCtrl+O");
    EXPECT_EQ(GetMenuItemID(file, 0), form->Open->Command());
    // A change of state keeps the type.
    form->Open->SetEnabled(false);
    EXPECT_TRUE(ItemType(file, 0) & MFT_OWNERDRAW);
    EXPECT_TRUE(GetMenuState(file, 0, MF_BYPOSITION) & MF_GRAYED);
    form->Menu->SetOwnerDraw(false);
    // Fetches the bar and the submenu afresh, so the check does not rest on handles taken before
    // the switch.
    EXPECT_FALSE(ItemType(GetSubMenu(GetMenu(form->Handle()), 0), 0) & MFT_OWNERDRAW);
}

TEST(OwnerDrawMenus, MeasureAndDrawGoToTheItemFoundByItsCommand)
{
    std::unique_ptr<MenuForm> form(CreateForm<MenuForm>(nullptr));
    form->Menu->SetOwnerDraw(true);
    // Starts at -1 so that the later checks prove two things: the handler ran, and it was given
    // positive default sizes to begin from.
    int defaultWidth = -1, defaultHeight = -1;
    form->Open->SetOnMeasureItem([&](TObject* Sender, TCanvas*, int& Width, int& Height) {
        EXPECT_EQ(Sender, form->Open);
        defaultWidth = Width;
        defaultHeight = Height;
        Width = 150;
        Height = 30;
    });
    TMessage measure{WM_MEASUREITEM, 0, 0, 0};
    // The item is found by the command in itemID. The zero width and height are to be replaced by
    // what the handler leaves in its reference arguments, 150 and 30.
    MEASUREITEMSTRUCT info{ODT_MENU, 0, form->Open->Command(), 0, 0, 0};
    measure.LParam = reinterpret_cast<LPARAM>(&info);
    form->HandleNeeded();
    ASSERT_TRUE(form->Menu->DispatchMessage(measure));
    EXPECT_GT(defaultWidth, 0);
    EXPECT_GT(defaultHeight, 0);
    EXPECT_EQ(info.itemWidth, 150u);
    EXPECT_EQ(info.itemHeight, 30u);
    // A command of another menu is not this menu's.
    info.itemID = 1;
    EXPECT_FALSE(form->Menu->DispatchMessage(measure));
    // The DC gets back what it had selected, whatever the handler selects.
    auto bitmap = std::make_unique<TBitmap>(40, 20);
    HDC dc = bitmap->Canvas()->Handle();
    // Noted before the handler runs, to be compared with what is selected afterwards.
    HGDIOBJ fontBefore = GetCurrentObject(dc, OBJ_FONT), brushBefore = GetCurrentObject(dc, OBJ_BRUSH);
    // Changes both the brush and the font, so that each has to be put back in the DC.
    form->Open->SetOnDrawItem([](TObject*, TCanvas* Canvas, const RECT& Rect, bool Selected) {
        Canvas->Brush()->SetColor(Selected ? clRed : clLime);
        Canvas->FillRect(Rect);
        Canvas->Font()->SetHeight(-20);
        Canvas->TextOut(0, 0, "x");
    });
    // ODS_SELECTED must reach the handler as Selected being true, which makes the fill red instead
    // of lime.
    DRAWITEMSTRUCT draw{ODT_MENU, 0, form->Open->Command(), ODA_DRAWENTIRE, ODS_SELECTED, nullptr, dc, {0, 0, 40, 20}, 0};
    TMessage paint{WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&draw), 0};
    ASSERT_TRUE(form->Menu->DispatchMessage(paint));
    // A point inside the 40 by 20 rectangle but away from the "x" drawn at its top left corner, so
    // it shows the fill.
    EXPECT_EQ(bitmap->Pixel(30, 15), clRed);
    EXPECT_EQ(GetCurrentObject(dc, OBJ_FONT), fontBefore);
    EXPECT_EQ(GetCurrentObject(dc, OBJ_BRUSH), brushBefore);
}

TEST(OwnerDrawMenus, MenuCharFindsTheItemOfAMnemonic)
{
    std::unique_ptr<MenuForm> form(CreateForm<MenuForm>(nullptr));
    form->HandleNeeded();
    form->Menu->SetOwnerDraw(true);
    HMENU file = form->File->Handle();
    // The low word of the result is the item's position and the high word the action. 'q' finds
    // "&Quit" regardless of case, at position 2 because the separator counts. 'z' matches nothing,
    // yet the message is still answered, with MNC_IGNORE.
    const struct { char key; LRESULT result; } cases[] = {
        {'q', MAKELRESULT(2, MNC_EXECUTE)}, {'O', MAKELRESULT(0, MNC_EXECUTE)}, {'z', MAKELRESULT(0, MNC_IGNORE)}};
    for (const auto& c : cases) {
        // The low word carries the character and the high word the kind of menu; LParam names the
        // open menu whose items are searched.
        TMessage m{WM_MENUCHAR, MAKEWPARAM(c.key, MF_POPUP), reinterpret_cast<LPARAM>(file), 0};
        ASSERT_TRUE(form->Menu->DispatchMessage(m)) << c.key;
        EXPECT_EQ(m.Result, c.result) << c.key;
    }
}

TEST(OwnerDrawMenus, AnOpenedMenuIsDrawnByHandlersOrTheDefault)
{
    std::unique_ptr<MenuForm> form(CreateForm<MenuForm>(nullptr));
    form->Show();
    harness::Settle(form->Handle());
    form->Menu->SetOwnerDraw(true);
    std::vector<std::string> drawn;
    // Two colours tell the states apart in the captured pictures. "Open" gets no handler, so one
    // menu shows both ways of drawing.
    form->Quit->SetOnDrawItem([&](TObject*, TCanvas* Canvas, const RECT& Rect, bool Selected) {
        drawn.push_back(Selected ? "selected" : "plain");
        Canvas->Brush()->SetColor(Selected ? clRed : clLime);
        Canvas->FillRect(Rect);
    });
    std::unique_ptr<TBitmap> before, after;
    RECT quit{}, open{};
    // 'f' is the mnemonic of "&File". The first step captures the menu as it opened and then moves
    // the selection, and the second captures the result.
    bool opened = harness::InMenuLoop(form->Handle(), 'f', {
        [&] {
            before = harness::CapturePopupMenu();
            GetMenuItemRect(form->Handle(), form->File->Handle(), 2, &quit);
            GetMenuItemRect(form->Handle(), form->File->Handle(), 0, &open);
            RECT menu;
            GetWindowRect(harness::PopupMenuWindow(), &menu);
            // GetMenuItemRect gives screen coordinates while the pictures are read from the menu
            // window's corner. With the window at 100, an item edge at 103 becomes 3.
            OffsetRect(&quit, -menu.left, -menu.top);
            OffsetRect(&open, -menu.left, -menu.top);
            harness::PressMenuKey(VK_UP); // wraps to the last item
        },
        [&] { after = harness::CapturePopupMenu(); }});
    ASSERT_TRUE(opened);
    // Both steps must have produced a picture before either is read.
    ASSERT_TRUE(before && after);
    int x = (quit.left + quit.right) / 2, y = (quit.top + quit.bottom) / 2;
    EXPECT_EQ(before->Pixel(x, y), clLime);
    EXPECT_EQ(after->Pixel(x, y), clRed);
    // "Open" has no handler: the default look, selected first (the keyboard opened the menu).
    EXPECT_EQ(before->Pixel(open.right - 3, (open.top + open.bottom) / 2), harness::Rgb(clHighlight));
    // The selection has moved to "Quit", so "Open" is back on the plain menu colour.
    EXPECT_EQ(after->Pixel(open.right - 3, (open.top + open.bottom) / 2), harness::Rgb(clMenu));
    ASSERT_FALSE(drawn.empty());
}

TEST(Screen, ListsFormsAndTellsListeners)
{
    std::vector<std::pair<TCustomForm*, TOperation>> heard;
    // The listener holds a reference to the local list, so it has to be removed before the test
    // returns.
    int cookie = Screen->AddFormListener([&](TCustomForm* Form, TOperation Operation) { heard.emplace_back(Form, Operation); });
    // Other forms may already exist, so counts are taken relative to this one. It is also the
    // index at which the new form must appear.
    int before = Screen->FormCount();
    auto* form = new TForm(nullptr);
    ASSERT_EQ(Screen->FormCount(), before + 1);
    EXPECT_EQ(Screen->Forms(before), form);
    delete form;
    EXPECT_EQ(Screen->FormCount(), before);
    Screen->RemoveFormListener(cookie);
    // Created and destroyed after the listener is gone, so it must add nothing to the two entries
    // heard.
    delete new TForm(nullptr);
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[0], std::make_pair(static_cast<TCustomForm*>(form), opInsert));
    EXPECT_EQ(heard[1], std::make_pair(static_cast<TCustomForm*>(form), opRemove));
}

TEST(ApplicationHooks, SeeMessagesFirstAndMayConsumeThem)
{
    int base = Application->HookCount();
    std::vector<std::string> seen;
    // Returning true consumes the message. The result is set in either case, but with WParam 1 the
    // second hook is not reached.
    int first = Application->HookMainWindow([&](TMessage& m) {
        if (m.Msg == WM_APP + 7) {
            seen.push_back("first");
            m.Result = 42;
            return m.WParam == 1;
        }
        return false;
    });
    int second = Application->HookMainWindow([&](TMessage& m) {
        if (m.Msg == WM_APP + 7)
            seen.push_back("second");
        return false;
    });
    EXPECT_EQ(Application->HookCount(), base + 2);
    EXPECT_EQ(SendMessageA(Application->Handle(), WM_APP + 7, 1, 0), 42);
    SendMessageA(Application->Handle(), WM_APP + 7, 0, 0);
    // The first send stops at the first hook and the second passes through both, which gives
    // "first", "first", "second".
    EXPECT_EQ(seen, (std::vector<std::string>{"first", "first", "second"}));
    // Both hooks refer to the local list, so they must be gone before it is.
    Application->UnhookMainWindow(first);
    Application->UnhookMainWindow(second);
    EXPECT_EQ(Application->HookCount(), base);
}

TEST(GdiObjects, CountSeesOneLeakedPenPerPaint)
{
    auto bitmap = std::make_unique<TBitmap>(8, 8);
    HDC dc = bitmap->Canvas()->Handle();
    // Taken once the bitmap and its DC exist, so that they belong to the base count.
    int base = harness::GdiObjectCount();
    // Each turn makes a canvas on the same DC and gives its pen another colour. The canvas ends
    // with the turn and must leave no pen behind, or the count would grow.
    for (int i = 0; i < 1000; ++i) {
        TCanvas canvas;
        canvas.SetHandle(dc);
        canvas.Pen()->SetColor(static_cast<TColor>(i));
        canvas.LineTo(2, 2);
    }
    EXPECT_EQ(harness::GdiObjectCount(), base);
    // The opposite case: pens kept on purpose must show up one for one, which proves that the
    // counter would notice a leak in the loop above.
    std::vector<HPEN> leaked;
    for (int i = 0; i < 1000; ++i) {
        leaked.push_back(CreatePen(PS_SOLID, 1, static_cast<COLORREF>(i)));
        HGDIOBJ old = SelectObject(dc, leaked.back());
        LineTo(dc, 3, 3);
        // The old pen goes back first, because a pen still selected into a DC must not be deleted.
        SelectObject(dc, old);
    }
    EXPECT_EQ(harness::GdiObjectCount(), base + 1000);
    for (HPEN pen : leaked)
        DeleteObject(pen);
}
