// Wide menu items on real menus: the native strings, the shortcut text, the owner drawing,
// action links and the popup list's wide hint.
#include "framework/Forms.h"
#include "framework/Streaming.h"
#include "support/UniClasses.h"
#include "support/UniSysUtils.h"
#include "ui/unicode/UniActnList.h"
#include "ui/unicode/UniForms.h"
#include "ui/unicode/UniGraphics.h"
#include "ui/unicode/UniMenus.h"

#include "MenuTestForm.h"
#include "SystemColours.h"
#include "UnicodeTestSupport.h"

#include <memory>
#include <stdexcept>

namespace unimenus {

// Reads the string the system itself holds for the item, past the framework's copy. The buffer
// starts zeroed, so a position without an item gives an empty string; longer texts are cut at 255
// characters.
std::wstring NativeString(HMENU Menu, int Position)
{
    wchar_t text[256] = {};
    GetMenuStringW(Menu, Position, text, 256, MF_BYPOSITION);
    return text;
}

class TWideMenuForm : public harness::TMenuTestForm
{
public:
    using TMenuTestForm::TMenuTestForm;
    // Caption and shortcut are set before the item joins its parent, so a parent whose native menu
    // already exists gets the finished item at once. The item is created with the form as its
    // owner.
    TUniMenuItem* AddWide(TMenuItem* Parent, const std::wstring& Caption, TShortCut Key = scNone)
    {
        auto* item = new TUniMenuItem(this);
        item->SetCaption(Caption);
        item->SetShortCut(Key);
        Parent->Add(item);
        return item;
    }
};

std::unique_ptr<TWideMenuForm> MakeForm()
{
    std::unique_ptr<TWideMenuForm> form(CreateForm<TWideMenuForm>(nullptr));
    form->SetBounds(60, 60, 320, 220);
    return form;
}

// An item painted by the menu as the system asks it to (WM_DRAWITEM) into a bitmap.
std::unique_ptr<TBitmap> Paint(TMenu* Menu, TMenuItem* Item, UINT State = 0, int Width = 220, int Height = 22)
{
    // The item is found by its command number, as in a real WM_DRAWITEM, and the item rectangle is
    // the whole bitmap. Coordinates in the result are therefore coordinates within the item.
    auto bitmap = std::make_unique<TBitmap>(Width, Height);
    DRAWITEMSTRUCT draw{ODT_MENU, 0, Item->Command(), ODA_DRAWENTIRE, State, nullptr, bitmap->Canvas()->Handle(),
                        {0, 0, Width, Height}, 0};
    TMessage paint{WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&draw), 0};
    EXPECT_TRUE(Menu->DispatchMessage(paint));
    return bitmap;
}

// Sends WM_MEASUREITEM with a zero size and returns the width the menu filled in; the height is
// dropped.
int Measure(TMenu* Menu, TMenuItem* Item)
{
    MEASUREITEMSTRUCT info{ODT_MENU, 0, Item->Command(), 0, 0, 0};
    TMessage measure{WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&info), 0};
    EXPECT_TRUE(Menu->DispatchMessage(measure));
    return static_cast<int>(info.itemWidth);
}

// Pixels of one colour (or, with Other, of any other colour) in a rectangle, and the rightmost
// column that has one (-1 for none).
struct TColourCount
{
    int Count = 0;
    int Right = -1;
};

// Comparing the match with Other turns the test round: with Other false a pixel equal to Colour
// counts, with Other true one that differs. Passing clMenu and true thus counts the ink on a menu
// background. The right and bottom edges of Rect are exclusive, as usual for a RECT.
TColourCount CountColour(TBitmap* Bitmap, const RECT& Rect, TColor Colour, bool Other = false)
{
    TColourCount result;
    for (int y = Rect.top; y < Rect.bottom; ++y)
        for (int x = Rect.left; x < Rect.right; ++x)
            if ((Bitmap->Pixel(x, y) == harness::Rgb(Colour)) != Other) {
                ++result.Count;
                result.Right = std::max(result.Right, x);
            }
    return result;
}

} // namespace unimenus

using namespace unimenus;

class UniMenus : public UnicodeLibrary
{
};

TEST_F(UniMenus, NativeStringsAreTheWideCaptionsWithTheShortcutOfSubItems)
{
    auto form = MakeForm();
    TUniMenuItem* file = form->AddWide(form->Menu->Items(), L"&Snow\u2603", scCtrl | 'Q');
    TUniMenuItem* open = form->AddWide(file, L"&Open \u2603\u0101", scCtrl | 'O');
    TUniMenuItem* plain = form->AddWide(file, L"Plain \u2603");
    // The window and its native menu are made here, so the items above are part of the first
    // build, while "Late" below goes into a menu that already exists.
    form->HandleNeeded();
    HMENU bar = GetMenu(form->Handle());
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(NativeString(bar, 0), L"&Snow\u2603"); // never a shortcut on the bar
    EXPECT_EQ(NativeString(file->Handle(), 0), L"&Open \u2603\u0101\tCtrl+O");
    EXPECT_EQ(NativeString(file->Handle(), 1), L"Plain \u2603");
    // Later changes, and an item added after the build.
    plain->SetCaption(L"Other \u2603");
    EXPECT_EQ(NativeString(file->Handle(), 1), L"Other \u2603");
    form->AddWide(file, L"Late \u2603");
    EXPECT_EQ(NativeString(file->Handle(), 2), L"Late \u2603");
    // Read again after the addition: adding a neighbour must not put the ANSI form, with question
    // marks, back into an item already there.
    EXPECT_EQ(NativeString(file->Handle(), 0), L"&Open \u2603\u0101\tCtrl+O");
    // A caption the framework changed behind the wide one wins.
    open->TMenuItem::SetCaption("&Close");
    EXPECT_EQ(open->Caption(), L"&Close");
    // The qualified call above goes to the framework's ANSI setter, past the wide one. The native
    // string has to follow it and still carry the shortcut after the tab.
    EXPECT_EQ(NativeString(file->Handle(), 0), L"&Close\tCtrl+O");

    // A popup menu's items, built when it is first used.
    TPopupMenu popup(form.get());
    auto* cut = new TUniMenuItem(form.get());
    cut->SetCaption(L"Cu&t \u2603");
    cut->SetShortCut(scCtrl | 'X');
    popup.Items()->Add(cut);
    EXPECT_EQ(NativeString(popup.Handle(), 0), L"Cu&t \u2603\tCtrl+X");
}

TEST_F(UniMenus, HotKeysTheFrameworkMovesReachTheWideCaption)
{
    ASSERT_TRUE(GetSystemMetrics(SM_DBCSENABLED));
    auto form = MakeForm();
    TUniMenuItem* item = form->AddWide(form->Menu->Items(), L"\u2603\u30D5\u30A1\u30A4\u30EB");
    // A "(&F)" group added by the framework is taken whole, and so is its removal.
    item->TMenuItem::SetCaption("?ファイル(&F)");
    // "?ファイル(&F)" is the ANSI form of the wide caption plus a hot key group, so the snowman stays
    // and just the group is added. Were the ANSI text taken as a new caption, the snowman would
    // turn into a question mark.
    EXPECT_EQ(item->Caption(), L"\u2603\u30D5\u30A1\u30A4\u30EB(&F)");
    item->TMenuItem::SetCaption("&?ファイル");
    EXPECT_EQ(item->Caption(), L"&\u2603\u30D5\u30A1\u30A4\u30EB");
    // A bracketed hot key goes with its brackets and letter, a single & alone goes, and the
    // doubled && leaves nothing behind either.
    EXPECT_EQ(StripHotKeys(L"\u2603(&F)&a&&"), L"\u2603a");
    // SameCaption ignores hot keys but not case: both sides here strip to "Abc", while "Abc" and
    // "abc" differ. SameCaptionText ignores case as well.
    EXPECT_TRUE(SameCaption(L"&Abc(&X)", L"Ab&c"));
    EXPECT_FALSE(SameCaption(L"&Abc", L"abc"));
    EXPECT_TRUE(SameCaptionText(L"&Abc", L"a&bc"));

    std::wstring moved = L"\u2603b&c";
    // Takes the place of the & from the first text and changes the second in place. In "&?bc" it
    // stands before the first character, so "b&c" loses its mark and the snowman gets it; the "?"
    // itself is not copied.
    SyncHotKeyPosition(L"&?bc", moved);
    EXPECT_EQ(moved, L"&\u2603bc");
    std::wstring other = L"Xyz";
    // Texts that differ in more than the hot key cannot be matched, which is an error naming both.
    // ADD_FAILURE catches the case where nothing is thrown.
    try {
        SyncHotKeyPosition(L"&Abc", other);
        ADD_FAILURE() << "no error";
    } catch (const EUniInternalError& E) {
        EXPECT_EQ(E.Message(), "Internal Error: SyncHotKeyPosition Failed (\"&Abc\" <> \"Xyz\").");
    }
}

TEST_F(UniMenus, ShortcutTextNamesTheKeyOfTheLayout)
{
    const struct { TShortCut keys; const wchar_t* text; } cases[] = {
        {scCtrl | 'A', L"Ctrl+A"},
        {scCtrl | scAlt | VK_F5, L"Ctrl+Alt+F5"},
        {scShift | VK_DELETE, L"Shift+Del"},
        {scCtrl | '1', L"Ctrl+1"},
        // Wine maps no character to the numeric pad and names none of its keys.
        {scCtrl | VK_NUMPAD0, L""},
        {scShift | VK_OEM_1, L"Shift+;"},
    };
    for (const auto& c : cases) {
        std::wstring text = WideShortCutToText(c.keys);
        EXPECT_EQ(text, c.text) << c.keys;
        // A zero character inside the string may not show in a printed failure, so it is looked
        // for separately.
        EXPECT_EQ(text.find(L'\0'), std::wstring::npos) << c.keys;
    }
    TUnicodePlatform ansi(false);
    // The same key gives "Shift+;" in the table above; without the wide functions the whole text
    // is empty, with no "Ctrl+" left standing alone.
    EXPECT_EQ(WideShortCutToText(scCtrl | VK_OEM_1), L"");
}

TEST_F(UniMenus, OwnerDrawnItemsShowTheWideCaption)
{
    auto form = MakeForm();
    form->Menu->SetOwnerDraw(true);
    TUniMenuItem* file = form->AddWide(form->Menu->Items(), L"&File");
    TUniMenuItem* wide = form->AddWide(file, L"\u2603\u2603\u2603", scCtrl | 'W');
    TMenuItem* ansi = form->Add(file, "???", scCtrl | 'W');
    TUniMenuItem* bold = form->AddWide(file, L"\u2603\u2603\u2603", scCtrl | 'W');
    bold->SetDefault(true);
    TUniMenuItem* disabled = form->AddWide(file, L"\u2603\u2603\u2603");
    disabled->SetEnabled(false);
    form->HandleNeeded();
    // The 220 pixel item is cut at column 150: caption ink is looked for in columns 20 to 149,
    // shortcut ink from 150 to 219.
    const RECT text{20, 0, 150, 22}, keys{150, 0, 220, 22};

    auto wideBitmap = Paint(form->Menu, wide), ansiBitmap = Paint(form->Menu, ansi);
    TColourCount wideText = CountColour(wideBitmap.get(), text, clMenu, true);
    EXPECT_GT(wideText.Count, 0);
    bool differs = false;
    for (int y = 0; y < 22 && !differs; ++y)
        for (int x = text.left; x < text.right && !differs; ++x)
            differs = wideBitmap->Pixel(x, y) != ansiBitmap->Pixel(x, y);
    EXPECT_TRUE(differs) << "the wide caption looks like its ANSI form";
    // The shortcut ends 10 pixels from the right edge.
    TColourCount shortcut = CountColour(wideBitmap.get(), keys, clMenu, true);
    EXPECT_GT(shortcut.Count, 0);
    // The last inked column has to lie between 206 and 210. The slack of four pixels allows for
    // blank space at the side of the last letter.
    EXPECT_LE(shortcut.Right, 220 - 10);
    EXPECT_GE(shortcut.Right, 220 - 14);
    // Bold for the default item.
    auto boldBitmap = Paint(form->Menu, bold);
    // Caption and shortcut are the same as in the plain wide item, so more ink can only come from
    // the heavier font.
    EXPECT_GT(CountColour(boldBitmap.get(), text, clMenu, true).Count, wideText.Count);
    // Embossed when disabled: the highlight one pixel right of and below the shadow (on a menu
    // colour of its own).
    SystemColour menuColour(COLOR_MENU, 0xC0C0C0);
    // The menu colour set above must match neither the shadow nor the highlight. If the background
    // had the highlight's colour, it would be counted as text and light.Right would be 149, the
    // edge of the area, whatever was drawn.
    auto disabledBitmap = Paint(form->Menu, disabled);
    TColourCount shadow = CountColour(disabledBitmap.get(), text, clBtnShadow);
    TColourCount light = CountColour(disabledBitmap.get(), text, clBtnHighlight);
    EXPECT_GT(shadow.Count, 0);
    EXPECT_GT(light.Count, 0);
    EXPECT_EQ(light.Right, shadow.Right + 1);
    // Selected: the text on the highlight.
    auto selected = Paint(form->Menu, wide, ODS_SELECTED);
    // Both colours are needed: the first shows that the text changed colour, the second that the
    // background behind it did.
    EXPECT_GT(CountColour(selected.get(), text, clHighlightText).Count, 0);
    EXPECT_GT(CountColour(selected.get(), text, clHighlight).Count, 0);
}

TEST_F(UniMenus, AnItemWithItsOwnDrawingAndTheMeasure)
{
    auto form = MakeForm();
    form->Menu->SetOwnerDraw(true);
    TUniMenuItem* file = form->AddWide(form->Menu->Items(), L"&File");
    TUniMenuItem* own = form->AddWide(file, L"\u2603\u2603\u2603");
    // The handler fills its whole rectangle with red. All 220 * 22 = 4840 pixels must still be red
    // afterwards, so neither caption nor background may be painted over what the handler drew.
    own->SetOnDrawItem([](TObject*, TCanvas* Canvas, const RECT& Rect, bool) {
        Canvas->Brush()->SetColor(clRed);
        Canvas->FillRect(Rect);
    });
    form->HandleNeeded();
    auto bitmap = Paint(form->Menu, own);
    EXPECT_EQ(CountColour(bitmap.get(), {0, 0, 220, 22}, clRed).Count, 220 * 22);

    // The measure grows by what the wide texts need beyond their ANSI forms.
    const std::wstring caption = L"\u3042\u2603\u2603\u0101";
    TUniMenuItem* wide = form->AddWide(file, caption, scCtrl | 'M');
    // The twin has the ANSI form of the same caption and the same shortcut, so everything but the
    // caption cancels out when the two widths are subtracted.
    TMenuItem* ansi = form->Add(file, UniWideToAnsi(caption), scCtrl | 'M');
    // -1 is no possible width, so an event that never came would show. The handler leaves Width
    // alone; finding the final width in it means the widening was done before the event was
    // raised.
    int eventWidth = -1;
    wide->SetOnMeasureItem([&](TObject*, TCanvas*, int& Width, int&) { eventWidth = Width; });
    int wideWidth = Measure(form->Menu, wide), ansiWidth = Measure(form->Menu, ansi);
    EXPECT_EQ(eventWidth, wideWidth);
    // The bitmap just lends a canvas to measure on, so its size does not matter. It needs the menu
    // font, since the widths compared below were measured for a menu.
    TBitmap probe(10, 10);
    LOGFONTA font{};
    TMenu::GetMenuFont(font);
    probe.Canvas()->Font()->SetLogFont(font);
    auto width = [&](const std::wstring& Text) { return WideCanvasTextWidth(probe.Canvas(), Text); };
    EXPECT_EQ(wideWidth - ansiWidth, width(caption) - width(UniAnsiToWide(UniWideToAnsi(caption))));
    // Without this the equation above could hold as 0 = 0 and prove nothing.
    EXPECT_NE(wideWidth, ansiWidth);
}

TEST_F(UniMenus, AFailingPaintKeepsCaptionAndShortcut)
{
    auto form = MakeForm();
    TUniMenuItem* file = form->AddWide(form->Menu->Items(), L"&File");
    TUniMenuItem* item = form->AddWide(file, L"Keep \u2603", scCtrl | 'K');
    form->HandleNeeded();
    // Not an owner-drawn menu: the item's event is the framework's drawing under the wide text.
    item->SetOnDrawItem([](TObject*, TCanvas*, const RECT&, bool) { throw std::runtime_error("paint failed"); });
    TBitmap bitmap(200, 20);
    // The item is drawn directly rather than through the menu, so that the handler's exception
    // arrives here. Whatever the paint alters on the item while the framework draws has to be put
    // back on this way out too.
    EXPECT_THROW(item->AdvancedDrawItem(bitmap.Canvas(), {0, 0, 200, 20}, 0, false), std::runtime_error);
    EXPECT_EQ(item->Caption(), L"Keep \u2603");
    EXPECT_EQ(item->ShortCut(), scCtrl | 'K');
    EXPECT_FALSE(item->IgnoreMenuChanged());
    // A later change must still reach the native menu. If IgnoreMenuChanged had stayed set by the
    // failed paint, the old string could remain there.
    item->SetCaption(L"Kept \u2603");
    EXPECT_EQ(NativeString(file->Handle(), 0), L"Kept \u2603\tCtrl+K");
}

TEST_F(UniMenus, PaintsHoldNoGdiObjects)
{
    auto form = MakeForm();
    form->Menu->SetOwnerDraw(true);
    TUniMenuItem* file = form->AddWide(form->Menu->Items(), L"&File");
    TUniMenuItem* item = form->AddWide(file, L"\u2603 item", scCtrl | 'G');
    // The default item is drawn in bold, which brings a font beyond the menu's usual one into the
    // paint.
    item->SetDefault(true);
    form->HandleNeeded();
    TBitmap bitmap(200, 20);
    DRAWITEMSTRUCT draw{ODT_MENU, 0, item->Command(), ODA_DRAWENTIRE, 0, nullptr, bitmap.Canvas()->Handle(),
                        {0, 0, 200, 20}, 0};
    TMessage paint{WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&draw), 0};
    // One paint before counting, so that objects made once and kept are already there and do not
    // look like a leak.
    form->Menu->DispatchMessage(paint);
    int before = harness::GdiObjectCount();
    for (int i = 0; i < 500; ++i) {
        // The message holds a pointer to draw, so changing the state here changes what the next
        // dispatch paints. Normal and selected take turns; one object lost per paint would raise
        // the count by 500.
        draw.itemState = i % 2 ? ODS_SELECTED : 0;
        form->Menu->DispatchMessage(paint);
    }
    EXPECT_EQ(harness::GdiObjectCount(), before);
}

TEST_F(UniMenus, TheOpenMenuShowsTheWideCaption)
{
    auto form = MakeForm();
    TUniMenuItem* file = form->AddWide(form->Menu->Items(), L"&File");
    form->AddWide(file, L"\u2603\u2603\u2603\u2603");
    // The ANSI form of the four snowmen, directly below them, to be compared with them pixel by
    // pixel. The third item is there to take the selection away from both.
    form->Add(file, "????");
    form->Add(file, "&Last");
    form->Show();
    harness::Settle(form->Handle());
    form->Menu->SetOwnerDraw(true);
    std::unique_ptr<TBitmap> shot;
    RECT first{}, second{};
    // Captured with the selection on the last item.
    bool opened = harness::InMenuLoop(form->Handle(), 'f', {[] { harness::PressMenuKey(VK_UP); }, [&] {
        // The key 'f' opened the File menu and VK_UP moved the selection to the last item, so the
        // two items compared are both drawn unselected.
        shot = harness::CapturePopupMenu();
        RECT menu;
        GetWindowRect(harness::PopupMenuWindow(), &menu);
        GetMenuItemRect(form->Handle(), file->Handle(), 0, &first);
        GetMenuItemRect(form->Handle(), file->Handle(), 1, &second);
        // GetMenuItemRect answers in screen coordinates. Taking off the popup window's corner
        // turns them into positions in the captured picture.
        OffsetRect(&first, -menu.left, -menu.top);
        OffsetRect(&second, -menu.left, -menu.top);
    }});
    // Hidden before the assertions, since a failing ASSERT leaves the test at once.
    form->Hide();
    ASSERT_TRUE(opened);
    ASSERT_TRUE(shot);
    RECT text = TMenu::DefaultTextRect(file->Items(0), first);
    // The distance between the tops of the two items. With tops at 3 and 22 it would be 19, and
    // row 5 of the picture is compared with row 24, the same row within the second item.
    int offset = second.top - first.top, ink = 0;
    bool differs = false;
    for (int y = text.top; y < text.bottom; ++y)
        for (int x = text.left; x < text.right; ++x) {
            ink += shot->Pixel(x, y) != harness::Rgb(clMenu);
            differs = differs || shot->Pixel(x, y) != shot->Pixel(x, y + offset);
        }
    EXPECT_GT(ink, 0);
    EXPECT_TRUE(differs);
}

TEST_F(UniMenus, ItemsFollowTheWideTextsOfTheirAction)
{
    auto form = MakeForm();
    TUniMenuItem* file = form->AddWide(form->Menu->Items(), L"&File");
    // Empty at first, so the texts seen below must have come from the action.
    TUniMenuItem* item = form->AddWide(file, L"");
    form->HandleNeeded();
    TUniAction action(form.get());
    action.SetCaption(L"&Act \u2603");
    action.SetHint(L"Short|Long \u2603");
    item->SetAction(&action);
    EXPECT_EQ(item->Caption(), L"&Act \u2603");
    EXPECT_EQ(item->Hint(), L"Short|Long \u2603");
    EXPECT_EQ(NativeString(file->Handle(), 0), L"&Act \u2603");
    action.SetCaption(L"&Next \u2603");
    EXPECT_EQ(item->Caption(), L"&Next \u2603");
    EXPECT_EQ(NativeString(file->Handle(), 0), L"&Next \u2603");
    // Differing only by hot keys and case, the item stays linked.
    item->SetCaption(L"ne&xt \u2603");
    // Without hot keys and in one case, "ne&xt" and "&Next" are the same caption. The link
    // therefore holds, and the next change of the action replaces the item's spelling.
    EXPECT_TRUE(item->ActionLink()->IsCaptionLinked());
    action.SetCaption(L"&Last \u2603");
    EXPECT_EQ(item->Caption(), L"&Last \u2603");
    // An own caption is kept, and stored.
    item->SetCaption(L"Mine \u2603");
    action.SetCaption(L"&Again \u2603");
    // "Mine" differs from the action's caption in more than hot key and case, so the link is
    // broken and the action's change passes the item by.
    EXPECT_EQ(item->Caption(), L"Mine \u2603");
    EXPECT_FALSE(item->ActionLink()->IsCaptionLinked());
}

TEST_F(UniMenus, ThePopupListReportsTheWideHint)
{
    ASSERT_NE(UniPopupList, nullptr);
    TPopupList* saved = PopupList;
    ASSERT_EQ(UniPopupList->SavedPopupList(), saved);
    // Exchanged before the popup menu is made, so that the menu works with the window of the wide
    // list; the comparison of the two windows below confirms it.
    PopupList = UniPopupList;
    auto form = MakeForm();
    auto* menu = new TPopupMenu(form.get());
    auto* item = new TUniMenuItem(form.get());
    item->SetCaption(L"Item");
    item->SetHint(L"Short|Long \u2603");
    menu->Items()->Add(item);
    auto* plain = new TMenuItem(form.get());
    plain->SetCaption("Plain");
    plain->SetHint("Plain hint");
    menu->Items()->Add(plain);
    HWND window = menu->Window();
    EXPECT_EQ(window, UniPopupList->Window());
    HMENU handle = menu->Handle();
    // The message the system sends as the selection moves: the command in the low word, the flags
    // in the high word and the menu as the last parameter. The application gets the part of the
    // hint after the bar.
    SendMessageA(window, WM_MENUSELECT, MAKEWPARAM(item->Command(), MF_STRING), reinterpret_cast<LPARAM>(handle));
    EXPECT_EQ(UniApplication->Hint(), L"Long \u2603");
    SendMessageA(window, WM_MENUSELECT, MAKEWPARAM(plain->Command(), MF_STRING), reinterpret_cast<LPARAM>(handle));
    EXPECT_EQ(UniApplication->Hint(), L"Plain hint");
    // Flags of 0xFFFF with no menu mean that the menu was closed, and the hint has to go with it.
    SendMessageA(window, WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);
    EXPECT_EQ(UniApplication->Hint(), L"");
    // The framework's handling still clicks the items.
    bool clicked = false;
    plain->SetOnClick([&](TObject*) { clicked = true; });
    SendMessageA(window, WM_COMMAND, MAKEWPARAM(plain->Command(), 0), 0);
    EXPECT_TRUE(clicked);
    SendMessageA(window, WM_ENTERMENULOOP, TRUE, 0);
    // On entering the menu loop the wide list gives the global back to the list that was there
    // before.
    EXPECT_EQ(PopupList, saved);
    // Set once more by hand: a failed EXPECT does not stop the test, and the tests after it need
    // the original list.
    PopupList = saved;
}

TEST_F(UniMenus, WideTextsAreStoredUnlessTheActionShowsThem)
{
    const bool saved = UniRuntimeWideStreaming;
    UniRuntimeWideStreaming = true;
    // Writes the item to memory and reads it into a fresh one. Writing leaves the position at the
    // end, so the stream is wound back before reading.
    auto streamed = [](TUniMenuItem* Written) {
        auto read = std::make_unique<TUniMenuItem>(nullptr);
        TMemoryStream stream;
        WriteComponent(&stream, Written);
        stream.SetPosition(0);
        ReadComponent(&stream, read.get());
        return read;
    };
    TUniMenuItem item(nullptr);
    item.SetCaption(L"&Own \u2603");
    item.SetHint(L"Own|Hint \u2603");
    auto own = streamed(&item);
    EXPECT_EQ(own->Caption(), L"&Own \u2603");
    EXPECT_EQ(own->Hint(), L"Own|Hint \u2603");
    TUniAction action(nullptr);
    action.SetCaption(L"&Act \u2603");
    action.SetHint(L"Act|Hint \u2603");
    item.SetAction(&action);
    auto linked = streamed(&item);
    // The item took over the action's texts when it was linked, and these are not written. The
    // fresh item is read without an action, so it stays empty.
    EXPECT_EQ(linked->Caption(), L"");
    EXPECT_EQ(linked->Hint(), L"");
    // Unlinked by hand because the action is declared after the item and is therefore destroyed
    // before it.
    item.SetAction(nullptr);
    UniRuntimeWideStreaming = saved;
}

TEST(UniGraphics, WideExtentsInTheCanvasFont)
{
    TBitmap bitmap(10, 10);
    TCanvas* canvas = bitmap.Canvas();
    // A height other than the default makes the measurement depend on this font. With another font
    // still selected in the canvas's device context, the comparison with TextWidth below would
    // fail.
    canvas->Font()->SetHeight(-20);
    EXPECT_EQ(WideCanvasTextWidth(canvas, L""), 0);
    // Empty text has no height either, so a line height cannot be had by measuring an empty
    // string.
    EXPECT_EQ(WideCanvasTextExtent(canvas, L"").cy, 0);
    // The canvas's own font, selected first: as wide as its ANSI twin.
    EXPECT_EQ(WideCanvasTextExtent(canvas, L"Wide \u8868").cx, canvas->TextWidth("Wide 表"));
    EXPECT_EQ(WideCanvasTextExtent(canvas, L"Wide \u8868").cy, canvas->TextHeight("Wide 表"));
    EXPECT_GT(WideCanvasTextWidth(canvas, L"\u2603\u2603"), WideCanvasTextWidth(canvas, L"\u2603"));
}
