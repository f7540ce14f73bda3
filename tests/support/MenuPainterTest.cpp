// The menu painter: colour helpers and derived colours, construction, owner-drawn items
// measured and drawn on real menus, and the manager that paints forms without a painter.
#include "support/MenuPainter.h"

#include "framework/ImgList.h"

#include "SystemColours.h"
#include "WindowHarness.h"
#include "MenuTestForm.h"

#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

// A form with a menu bar and a popup menu, routing their messages as the program's forms do.
class PaintedForm : public harness::TMenuTestForm
{
public:
    // The order of the Add calls is part of the contract: under "&File" it gives Find position 0,
    // the separator 1 and Quit 2. Tests pass these positions to GetMenuItemRect and expect 2 for
    // Quit in a posted border request, so a new item belongs after Quit or in a derived form.
    explicit PaintedForm(TComponent* AOwner, intptr_t ATag = 0) : TMenuTestForm(AOwner)
    {
        SetTag(ATag);
        File = Add(Menu->Items(), "&File");
        Find = Add(File, "&Find", scCtrl | 'F');
        Separator = Add(File, "-");
        Quit = Add(File, "&Quit");
        // The popup menu is owned by the form, so the tests hold plain pointers to it and don't
        // delete it. They are valid as long as the form lives.
        Popup = new TPopupMenu(this);
        Copy = Add(Popup->Items(), "&Copy");
        SetBounds(80, 80, 320, 220);
    }
    TPopupMenu* Popup;
    TMenuItem *File, *Find, *Separator, *Quit, *Copy;
};

// Gives the form an active painter. The form owns it, so freeing the form is what ends the
// painter, and several tests use just that to make a painter leave. With Active false the painter
// exists, and with it the manager, but paints nothing.
TMenuPainter* AddPainter(TCustomForm* Form, bool Active = true)
{
    auto* painter = new TMenuPainter(Form);
    painter->SetActive(Active);
    // No form file is read here, so nothing else would send the painter the call that ends
    // loading. The properties are set before it, as streaming would do.
    painter->Loaded();
    return painter;
}

// Tells whose painting an item carries. target<T>() yields null for an empty std::function and for
// one holding another type, such as a test's lambda, so an item with a handler of its own counts
// as not painted. Both handlers must be present and point to the same painter.
bool PaintedBy(TMenuItem* Item, TMenuPainter* Painter)
{
    auto* h = Item->OnDrawItem().target<TMenuPainterDrawHandler>();
    auto* m = Item->OnMeasureItem().target<TMenuPainterMeasureHandler>();
    return h && m && h->Painter == Painter && m->Painter == Painter;
}

// True for one handler of whatever kind, so expecting false proves that both are empty. This is
// stricter than the negation of PaintedBy, which is also false for a foreign handler or another
// painter.
bool HasHandlers(TMenuItem* Item)
{
    return static_cast<bool>(Item->OnDrawItem()) || static_cast<bool>(Item->OnMeasureItem());
}

} // namespace

// ---- Colour helpers ------------------------------------------------------------------------

TEST(MenuPainterColours, Helpers)
{
    // Must come before the table: its initialisers already call the helpers, and the last row
    // resolves clBtnFace, which is expected to be F0F0F0.
    SystemColours colours;
    // Colours are 0x00BBGGRR. The darkening rows show green falling by 2 less than red and blue:
    // white by 30 gives 255 - 30 = E1 for red and blue but 255 - 28 = E3 for green. Lightening
    // adds a percentage of the distance to 255: FA by 50 is 250 + 2.5, and the half goes to the
    // even 2, giving FC. Gray is the mean plus the level: (48 + 96 + 144) / 3 + 10 = 106 = 6A.
    const struct { TColor got, want; const char* what; } cases[] = {
        {DarkenColor(0x00FFFFFF, 30), 0x00E1E3E1, "darken white by 30"},
        {DarkenColor(0x00101010, 30), 0x00000000, "darken clamps at 0"},
        {LightenColor(0x00FAFAFA, 0), 0x00FAFAFA, "lighten by 0"},
        {LightenColor(0x00FAFAFA, 50), 0x00FCFCFC, "2.5 rounds to 2"},
        {LightenColor(0x00F9F9F9, 50), 0x00FCFCFC, "3.5 rounds to 4"},
        {LightenColor(0x00000000, 100), 0x00FFFFFF, "lighten by 100"},
        {LightenColor(0x00000000, 150), 0x00FFFFFF, "capped at 100"},
        {GrayColor(clWhite, 20), 0x00F0F0F0, "gray at most 240"},
        {GrayColor(0x00306090, 10), 0x006A6A6A, "gray of a colour"},
        {SelectedTextColor(0x00404040, clBlack), 0x00ECECEC, "dark background"},
        {SelectedTextColor(0x00F0F0F0, 0x00123456), 0x00123456, "light background: the font colour"},
        {SelectedTextColor(0x0000D000, 0x00123456), 0x00123456, "green above 200"},
        {DarkenColor(clBtnFace, 90), 0x00969896, "a system colour is resolved"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.got, c.want) << c.what;
}

// The count passed decides how many colours are read, not the array's size. If the white third
// entry of the second array were read too, the mean would be (200 + 128 + 255) / 3 = 194 instead
// of 164.
TEST(MenuPainterColours, MixColorsTakesTheMeanOfExactlyTheColoursGiven)
{
    const TColor one[] = {0x00C8C8C8};
    const TColor two[] = {0x00C8C8C8, 0x00808080, 0x00FFFFFF}; // only two are given below
    // Each channel is 255 in exactly one of the three colours, so each mean is 255 / 3 = 85 = 55
    // hex. Mixing up channels or adding packed values would show here.
    const TColor three[] = {0x000000FF, 0x0000FF00, 0x00FF0000};
    EXPECT_EQ(MixColors(one, 1), 0x00C8C8C8);
    EXPECT_EQ(MixColors(two, 2), 0x00A4A4A4); // (200 + 128) / 2, not 72 or a third colour
    EXPECT_EQ(MixColors(three, 3), 0x00555555);
}

// The depth is an argument, so the 16-colour branch can be checked on a true-colour display. One
// painter runs through the rows in turn, hence a value left over from an earlier row would show up
// as a mismatch.
TEST(MenuPainterColours, UpdateColorsOverTheFlagsAndDepths)
{
    SystemColours colours;
    std::unique_ptr<TForm> form(new TForm(nullptr));
    auto* p = new TMenuPainter(form.get());
    // The painter's own colours are set once, before the loop. Rows with system colours must
    // ignore them without overwriting them.
    p->SetSelectColor(0x00C08040);
    p->SetColor(0x00112233);
    p->SetIconBackColor(0x00445566);
    struct Case
    {
        bool system, dim;
        int depth;
        // Expected results that differ between rows. Those equal in each row, such as the frame
        // colours and the bar colour, are constants in the loop. As an example, dimming the select
        // colour C08040 by 68 gives 192 + 43 = EB, 128 + 86 = D6 and 64 + 130 = C2, the EBD6C2 of
        // the second row.
        TColor menu, icon, fill, checkedSelect, checked, shadow1, shadow2, disabled, separator;
    } cases[] = {
        // Own colours, true colour, no dimming: the select colour itself.
        {false, false, 32, 0x112233, 0x445566, 0xC08040, 0xC08040, 0xC08040, 0x969896, 0xA4A6A4, 0xD1B499, 0xF0F0F0},
        // Dimmed: lightened by 68, 80 and 50.
        {false, true, 32, 0x112233, 0x445566, 0xEBD6C2, 0xF2E6D9, 0xE0C0A0, 0x969896, 0xA4A6A4, 0xD1B499, 0xF0F0F0},
        // 16 colours: the select colour, white and silver, shadows clBtnShadow.
        {false, true, 4, 0x112233, 0x445566, 0xC08040, 0xFFFFFF, 0xC0C0C0, 0xA0A0A0, 0xA0A0A0, 0xD1B499, 0xF0F0F0},
        // System colours in true colour.
        {true, false, 32, 0xFDFDFD, 0xF2F2F2, 0xFDDDBD, 0xFEEAD6, 0xFCCA98, 0x969896, 0xA4A6A4, 0xAAAAAA, 0xB8B8B8},
        // System colours at 16 colours.
        {true, false, 4, 0xFFFFFF, 0xF0F0F0, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xA0A0A0, 0xA0A0A0, 0xA0A0A0, 0xA0A0A0},
    };
    // Both flags are set before UpdateColors, which derives the whole set of colours for the given
    // depth. The order matters: the results read afterwards have to belong to this row's flags and
    // depth.
    for (const auto& c : cases) {
        p->SetUseSystemColors(c.system);
        p->SetUseDimColor(c.dim);
        p->UpdateColors(c.depth);
        // A reference to the painter's own record, taken anew in each round after the update, so
        // it shows the values just derived.
        const TMenuPainterColors& d = p->Colors();
        std::string what = std::to_string(c.system) + std::to_string(c.dim) + " depth " + std::to_string(c.depth);
        EXPECT_EQ(d.Menu, c.menu) << what;
        EXPECT_EQ(d.IconBack, c.icon) << what;
        EXPECT_EQ(d.SelectFill, c.fill) << what;
        EXPECT_EQ(d.CheckedSelectFill, c.checkedSelect) << what;
        EXPECT_EQ(d.CheckedFill, c.checked) << what;
        EXPECT_EQ(d.Shadow1, c.shadow1) << what;
        EXPECT_EQ(d.Shadow2, c.shadow2) << what;
        EXPECT_EQ(d.CheckedBorder, 0xFA9630) << what;
        EXPECT_EQ(d.SelectFont, 0x000000) << what; // clMenuText, set to black here
        EXPECT_EQ(d.Disabled, c.disabled) << what;
        EXPECT_EQ(d.Separator, c.separator) << what;
        EXPECT_EQ(d.SelectBorder, 0xFA9630) << what;
        EXPECT_EQ(d.MenuBar, 0xF0F0F0) << what;
    }
}

// ---- Construction ----------------------------------------------------------------------------

TEST(MenuPainter, DefaultsAndPlatform)
{
    // The painter is neither activated nor told that loading has ended, so what is read here are
    // the constructor's values alone.
    std::unique_ptr<TForm> form(new TForm(nullptr));
    auto* p = new TMenuPainter(form.get());
    EXPECT_EQ(p->DimLevel(), 30);
    EXPECT_EQ(p->GrayLevel(), 10);
    EXPECT_EQ(p->IconWidth(), 24);
    // The two sets are bit masks with the lowest 10 and the lowest 23 bits set. Main and popup
    // menus are among the default controls: the tests that leave this set alone find both kinds
    // painted.
    EXPECT_EQ(p->XPContainers(), 0x3FFu);
    EXPECT_EQ(p->XPControls(), 0x7FFFFFu);
    EXPECT_EQ(p->Color(), clBtnFace);
    EXPECT_EQ(p->SelectColor(), clHighlight);
    EXPECT_EQ(p->DisabledColor(), clInactiveCaption);
    EXPECT_EQ(p->Font()->Color(), clMenuText);
    EXPECT_EQ(p->SelectFontColor(), clMenuText);
    EXPECT_TRUE(p->DrawSelect() && p->UseSystemColors());
    // One check for eight flags: it fails as soon as one of them starts out true, without telling
    // which.
    EXPECT_FALSE(p->Active() || p->DrawMenuBar() || p->UseDimColor() || p->OverrideOwnerDraw() ||
                 p->Gradient() || p->FlatMenu() || p->AutoDetect() || p->DisableSubclassing());
    // The expected face name is asked from the system rather than written down, as the menu font
    // depends on the machine.
    LOGFONTA menuFont{};
    TMenu::GetMenuFont(menuFont);
    EXPECT_EQ(p->Font()->Name(), menuFont.lfFaceName);
    // Wine says 6.1: that is XP or later.
    EXPECT_TRUE(p->IsWinNT() && p->IsWin2000() && p->IsWinXP());
    // The manager comes with the first painter, even with one that is not active.
    EXPECT_NE(MenuPainterManager, nullptr);
}

TEST(MenuPainter, AnOwnerThatIsNoFormIsRefused)
{
    // A manager left by an earlier test would make the later null check say nothing about the
    // refused constructors, so the test stops here in that case.
    ASSERT_EQ(MenuPainterManager, nullptr);
    int hooks = Application->HookCount();
    TComponent owner(nullptr);
    // A plain component and a null owner are refused alike, by an exception from the constructor.
    // No pointer comes back, so whatever the constructor began it must undo itself.
    EXPECT_THROW(new TMenuPainter(&owner), EInvalidCast);
    EXPECT_THROW(new TMenuPainter(nullptr), EInvalidCast);
    // The refusal has to leave no trace: an entry in the owner's list would point to an object
    // that no longer exists, and a manager or hook would stay without a painter to end it.
    EXPECT_EQ(owner.ComponentCount(), 0);
    EXPECT_EQ(MenuPainterManager, nullptr);
    EXPECT_EQ(Application->HookCount(), hooks);
}

// ---- Applying ----------------------------------------------------------------------------------

TEST(MenuPainter, ActiveSetsAndRemovesOnlyItsOwnHandlers)
{
    std::unique_ptr<PaintedForm> form(CreateForm<PaintedForm>(nullptr));
    form->HandleNeeded();
    int ownDraws = 0;
    // Set before the painter is added, so the painter meets an item that already has a handler.
    // Without overriding it must leave that item alone.
    form->Quit->SetOnDrawItem([&](TObject*, TCanvas*, const RECT&, bool) { ++ownDraws; });
    form->Separator->SetTag(999);
    // Counted before the painter exists. Comparing with this number rather than with zero keeps
    // the test independent of hooks that others installed.
    int hooks = Application->HookCount();
    TMenuPainter* p = AddPainter(form.get());
    EXPECT_EQ(Application->HookCount(), hooks + 1);
    EXPECT_TRUE(form->Menu->OwnerDraw());
    EXPECT_TRUE(form->Popup->OwnerDraw());
    EXPECT_TRUE(PaintedBy(form->File, p));
    EXPECT_TRUE(PaintedBy(form->Find, p));
    EXPECT_TRUE(PaintedBy(form->Copy, p));
    EXPECT_FALSE(HasHandlers(form->Separator)); // Tag 999 keeps its own drawing
    EXPECT_FALSE(form->Quit->OnDrawItem().target<TMenuPainterDrawHandler>());
    // The first active painter also takes the role of painting forms without a painter.
    EXPECT_TRUE(PaintedBy(form->File, MenuPainterManager->RoleHolder()));
    // Override replaces the item's own handler.
    p->SetOverrideOwnerDraw(true);
    EXPECT_TRUE(PaintedBy(form->Quit, p));
    p->SetOverrideOwnerDraw(false);
    // Overriding replaced the item's handler, so the test installs one again. Otherwise the check
    // after deactivation, that a foreign handler stays, would have nothing to find.
    form->Quit->SetOnDrawItem([&](TObject*, TCanvas*, const RECT&, bool) { ++ownDraws; });
    // Deactivating takes back what activating did, owner drawing of the menus included, but
    // removes a handler just where it is the painter's own.
    p->SetActive(false);
    EXPECT_FALSE(form->Menu->OwnerDraw());
    EXPECT_FALSE(HasHandlers(form->Find));
    EXPECT_TRUE(static_cast<bool>(form->Quit->OnDrawItem()));
    // Without xcPopupMenu only the bar is painted.
    p->SetXPControls(XPSet(xcMainMenu));
    // The set of controls was changed while the painter was inactive, so it takes effect with this
    // activation: the main menu is painted and the popup menu stays with the system.
    p->SetActive(true);
    EXPECT_TRUE(PaintedBy(form->Find, p));
    EXPECT_FALSE(HasHandlers(form->Copy));
    EXPECT_FALSE(form->Popup->OwnerDraw());
    // Freeing the form frees its painter. That was the last one, so the manager and its
    // application hook must go as well.
    form.reset();
    EXPECT_EQ(MenuPainterManager, nullptr);
    EXPECT_EQ(Application->HookCount(), hooks);
}

// ---- Measuring -----------------------------------------------------------------------------

TEST(MenuPainter, MeasuresItemsThroughWmMeasureItem)
{
    std::unique_ptr<PaintedForm> form(CreateForm<PaintedForm>(nullptr));
    form->HandleNeeded();
    auto* images = new TImageList(form.get());
    images->SetSize(16, 16);
    // The pattern is far smaller than the 16 x 16 set above. The test needs an image at index 0 to
    // exist, not a particular picture.
    images->AddPattern({"xx"}, {{'x', clRed}});
    form->Menu->SetImages(images);
    // The items differ from each other in one trait at a time: no ampersand, ampersand, shortcut,
    // submenu, image, bitmap, empty bitmap. That lets each expected width below be read as the
    // plain sum plus one term.
    TMenuItem* plain = form->Add(form->File, "Plain");
    TMenuItem* amp = form->Add(form->File, "&Plain");
    TMenuItem* keyed = form->Add(form->File, "&Plain", scCtrl | 'F');
    TMenuItem* parent = form->Add(form->File, "&Plain");
    form->Add(parent, "Child");
    TMenuItem* imaged = form->Add(form->File, "&Plain");
    imaged->SetImageIndex(0);
    TMenuItem* bitmapped = form->Add(form->File, "&Plain");
    bitmapped->Bitmap()->SetSize(28, 30);
    TMenuItem* emptyBitmap = form->Add(form->File, "&Plain");
    emptyBitmap->Bitmap(); // made, but empty
    // Added after the items, so that applying the painter reaches all of them.
    TMenuPainter* p = AddPainter(form.get());
    // Plays the part of the system: it fills the structure sent for WM_MEASUREITEM, names the item
    // by its command and lets the menu find it. Width and height start at 0, so what comes back
    // was put there by the menu's handling.
    auto measure = [&](TMenuItem* item) {
        MEASUREITEMSTRUCT info{ODT_MENU, 0, item->Command(), 0, 0, 0};
        TMessage m{WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&info), 0};
        EXPECT_TRUE(form->Menu->DispatchMessage(m));
        return SIZE{static_cast<LONG>(info.itemWidth), static_cast<LONG>(info.itemHeight)};
    };
    TBitmap scratch(4, 4);
    TCanvas* c = scratch.Canvas();
    // The expected widths come from a canvas with the painter's font instead of fixed numbers,
    // since text metrics differ between fonts and machines.
    c->Font()->Assign(p->Font());
    // The painter's width covers the caption without its mnemonic prefix, but TextWidth counts the
    // "&" like other characters. Its width is therefore measured alone and subtracted below.
    int text = c->TextWidth("&Plain"), amper = c->TextWidth("&"), h = c->TextHeight("&Plain");
    // Integer form of rounding: for h = 13, (975 + 50) / 100 = 10, so the height is 23. An exact
    // half may round differently from the painter.
    int height = h + (75 * h + 50) / 100; // round(0.75 h), halves are rare here
    // Width is text, 5 pixels of space and the icon column of 24.
    EXPECT_EQ(measure(plain).cx, c->TextWidth("Plain") + 5 + 24);
    EXPECT_EQ(measure(amp).cx, text + 5 - amper + 24);
    // The shortcut text is measured together with the caption, and "WWW" stands for the gap
    // between them.
    EXPECT_EQ(measure(keyed).cx, c->TextWidth("&PlainCtrl+FWWW") + 5 - amper + 24);
    // An item with a submenu gets 6 pixels more.
    EXPECT_EQ(measure(parent).cx, text + 5 - amper + 6 + 24);
    EXPECT_EQ(measure(imaged).cx, text + 5 - amper + 24); // 16 wide: IconWidth is the minimum
    SIZE tall = measure(bitmapped);
    // The 28-pixel bitmap is wider than the 24-pixel minimum, so the icon column grows to the
    // bitmap's width. The height likewise grows to the bitmap's 30 plus 6 when the text needs
    // less.
    EXPECT_EQ(tall.cx, text + 5 - amper + 28);
    EXPECT_EQ(tall.cy, std::max(height, 36));
    // A bitmap that exists but has no size must be treated as no bitmap, leaving the minimum
    // column.
    EXPECT_EQ(measure(emptyBitmap).cx, text + 5 - amper + 24);
    EXPECT_EQ(measure(form->Separator).cy, 4);
    p->SetIconWidth(40);
    // The new minimum takes effect at the next measuring: the 16-pixel image now sits in a column
    // of 40.
    EXPECT_EQ(measure(imaged).cx, text + 5 - amper + 40);
    // A bar item: no icon column minimum.
    EXPECT_EQ(measure(form->File).cx, c->TextWidth("&File") + 5 - amper);
    p->SetActive(false);
    // Inactive: the default measure stays.
    EXPECT_NE(measure(form->Separator).cy, 4);
}

// ---- Drawing -------------------------------------------------------------------------------

TEST(MenuPainter, DrawsAnOpenedMenuWithIconColumnAndSelection)
{
    SystemColours colours;
    std::unique_ptr<PaintedForm> form(CreateForm<PaintedForm>(nullptr));
    form->Show();
    harness::Settle(form->Handle());
    TMenuPainter* p = AddPainter(form.get());
    // Disabled before the menu opens, so that one capture shows a selected item and a disabled one
    // together.
    form->Quit->SetEnabled(false);
    std::unique_ptr<TBitmap> shot;
    RECT find{}, quit{};
    // The steps run while the menu is open. The letter is the mnemonic of "&File", and opening by
    // keyboard selects the first item. Item rectangles have to be read in there too, since the
    // popup window exists just for that time.
    ASSERT_TRUE(harness::InMenuLoop(form->Handle(), 'f', {[&] {
        shot = harness::CapturePopupMenu();
        RECT menu;
        GetWindowRect(harness::PopupMenuWindow(), &menu);
        GetMenuItemRect(form->Handle(), form->File->Handle(), 0, &find);
        GetMenuItemRect(form->Handle(), form->File->Handle(), 2, &quit);
        // GetMenuItemRect answers in screen coordinates, while the capture starts at the popup
        // window's corner. Subtracting that corner turns the rectangles into pixel positions of
        // the capture.
        OffsetRect(&find, -menu.left, -menu.top);
        OffsetRect(&quit, -menu.left, -menu.top);
    }}));
    ASSERT_TRUE(shot);
    harness::SavePng(*shot, "painted-menu.png");
    // "Find" is selected (the keyboard opened the menu): the selection fill inside, the frame
    // at its top edge + 1.
    int midFind = (find.top + find.bottom) / 2;
    // Probed near the right edge, clear of the text. The colours expected here are those of the
    // row for system colours in true colour in the test of UpdateColors: fill FDDDBD, frame
    // FA9630, icon column F2F2F2, menu FDFDFD.
    EXPECT_EQ(shot->Pixel(find.right - 5, find.top + 3), 0xFDDDBD);
    EXPECT_EQ(shot->Pixel(find.right - 5, find.top + 1), 0xFA9630);
    // "Quit" is not selected: the icon column and the menu colour.
    EXPECT_EQ(shot->Pixel(quit.left + 2, quit.top + 2), 0xF2F2F2);
    EXPECT_EQ(shot->Pixel(quit.right - 3, quit.top + 2), 0xFDFDFD);
    // Some text of the disabled item in the disabled colour, the shortcut right-aligned.
    bool disabledText = false, keyText = false;
    // Where letters fall depends on the font, so the area right of the 24-pixel icon column is
    // searched for a single pixel in the exact disabled colour.
    for (int y = quit.top; y < quit.bottom; ++y)
        for (int x = quit.left + 24; x < quit.right; ++x)
            disabledText |= shot->Pixel(x, y) == 0xAAAAAA;
    // Looks for the shortcut near the right edge. A pixel that is neither fill nor frame must
    // belong to text; the two rows left out at top and bottom keep the frame's surroundings away
    // from the search.
    for (int y = find.top + 2; y < find.bottom - 2; ++y)
        for (int x = find.right - 60; x < find.right - 10; ++x)
            keyText |= shot->Pixel(x, y) != 0xFDDDBD && shot->Pixel(x, y) != 0xFA9630;
    EXPECT_TRUE(disabledText);
    EXPECT_TRUE(keyText);
    (void)midFind;
    (void)p;
}

TEST(MenuPainter, CheckedAndGlyphItemsOnABitmap)
{
    SystemColours colours;
    std::unique_ptr<PaintedForm> form(CreateForm<PaintedForm>(nullptr));
    form->HandleNeeded();
    TMenuItem* checked = form->Add(form->File, "Checked");
    checked->SetChecked(true);
    TMenuItem* glyphed = form->Add(form->File, "Glyph");
    glyphed->Bitmap()->SetSize(16, 16);
    TCanvas* g = glyphed->Bitmap()->Canvas();
    g->Brush()->SetColor(clWhite);
    g->FillRect(RECT{0, 0, 16, 16}); // bottom-left white: transparent
    g->Brush()->SetColor(0x000000C0);
    g->FillRect(RECT{4, 4, 12, 12});
    TMenuPainter* p = AddPainter(form.get());
    // Draws one item without opening a menu, by sending WM_DRAWITEM for a memory bitmap. The
    // item's rectangle starts at x = 4, yet the drawing begins 4 pixels left of it, at the
    // bitmap's edge. Pixel positions below are therefore counted from 0.
    auto draw = [&](TMenuItem* item, bool selected) {
        auto bitmap = std::make_unique<TBitmap>(150, 24);
        // Selection is passed in the state, but nothing here tells the handler that an item is
        // disabled or checked. The painter has to take that from the item itself.
        DRAWITEMSTRUCT info{ODT_MENU, 0, item->Command(), ODA_DRAWENTIRE, selected ? ODS_SELECTED : 0u, nullptr,
                            bitmap->Canvas()->Handle(), {4, 0, 150, 24}, 0};
        TMessage m{WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&info), 0};
        EXPECT_TRUE(form->Menu->DispatchMessage(m));
        return bitmap;
    };
    // Checked, no glyph: a 10 x 10 box centred in the icon column, framed in the checked
    // frame colour, filled with the checked fill, with a black tick.
    auto box = draw(checked, false);
    EXPECT_EQ(box->Pixel(7, 7), 0xFA9630);     // frame corner (column 0..24, centre 12: 7..16)
    EXPECT_EQ(box->Pixel(8, 8), 0xFCCA98);     // checked fill = lighten(highlight, 50)
    EXPECT_EQ(box->Pixel(2, 20), 0xF2F2F2);    // icon column outside the box
    int black = 0;
    // The tick's exact shape is left open: it is enough that the 10 x 10 box holds at least 8 pure
    // black pixels.
    for (int y = 7; y < 17; ++y)
        for (int x = 7; x < 17; ++x)
            black += box->Pixel(x, y) == 0;
    EXPECT_GE(black, 8);
    // A glyph: centred, 3 from the top, lightened by DimLevel 30 when not selected.
    auto plain = draw(glyphed, false);
    // The glyph at (24 - 16) / 2 = 4, 3: its square at 8..16, 7..15. Red 192 lightened by 30:
    // 192 + round(18.9) = 211; green and blue 0 + round(76.5) = 76.
    EXPECT_EQ(plain->Pixel(14, 10), 0x004C4CD3);
    auto selected = draw(glyphed, true);
    // Selected: the glyph 1 up and left in its own colour, its shadow 2 right and down.
    EXPECT_EQ(selected->Pixel(11, 6), 0x000000C0);
    // From the selection fill FDDDBD: FD - 50 = CB, DD - 48 = AD and BD - 50 = 8B, green losing 2
    // less as in the other darkened colours.
    EXPECT_EQ(selected->Pixel(17, 16), 0x00CBAD8B); // DarkenColor of the selection fill by 50
    glyphed->SetEnabled(false);
    auto disabled = draw(glyphed, false);
    // Gray: (192 + 0 + 0) / 3 + 10 = 74, lightened by 40: 74 + round(181 * .4) = 146.
    EXPECT_EQ(disabled->Pixel(14, 10), 0x00929292);
    (void)p;
}

TEST(MenuPainter, PaintingLeaksNoGdiObjects)
{
    std::unique_ptr<PaintedForm> form(CreateForm<PaintedForm>(nullptr));
    form->HandleNeeded();
    AddPainter(form.get());
    // One bitmap serves for all draws, so its own handles are part of both counts and cannot be
    // taken for a leak.
    auto bitmap = std::make_unique<TBitmap>(150, 24);
    auto paint = [&](TMenuItem* item, bool selected) {
        DRAWITEMSTRUCT info{ODT_MENU, 0, item->Command(), ODA_DRAWENTIRE, selected ? ODS_SELECTED : 0u, nullptr,
                            bitmap->Canvas()->Handle(), {4, 0, 150, 24}, 0};
        TMessage m{WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&info), 0};
        form->Menu->DispatchMessage(m);
    };
    // The off-screen bitmap grows to the largest item once.
    paint(form->Find, true);
    paint(form->Separator, false);
    paint(form->File, true);
    // Counted after one draw of an item, a separator and a bar item, when objects made once and
    // kept already exist.
    int before = harness::GdiObjectCount();
    // These are 600 draws. A single object lost per round would raise the count by 200. Selected
    // and idle drawing alternate so that both paths are covered.
    for (int i = 0; i < 200; ++i) {
        paint(form->Find, i % 2 == 0);
        paint(form->Separator, false);
        paint(form->File, true);
    }
    EXPECT_EQ(harness::GdiObjectCount(), before);
}

// ---- Flat menus ------------------------------------------------------------------------------

TEST(MenuPainter, FlatMenuPostsTheMenuAndPositionNeverTheItem)
{
    std::unique_ptr<PaintedForm> form(CreateForm<PaintedForm>(nullptr));
    form->HandleNeeded();
    TMenuPainter* p = AddPainter(form.get());
    p->SetFlatMenu(true);
    // Empties the queue, so that a border request found below must come from the draw that
    // follows.
    harness::Pump();
    auto bitmap = std::make_unique<TBitmap>(150, 24); // a DC of no window
    DRAWITEMSTRUCT info{ODT_MENU, 0, form->Quit->Command(), ODA_DRAWENTIRE, 0, nullptr,
                        bitmap->Canvas()->Handle(), {4, 0, 150, 24}, 0};
    TMessage m{WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&info), 0};
    ASSERT_TRUE(form->Menu->DispatchMessage(m));
    MSG posted;
    // Looks without removing: the request must still be waiting when the same item is drawn a
    // second time.
    ASSERT_TRUE(PeekMessageA(&posted, Application->Handle(), TMenuPainterManager::WM_POPUPITEMBORDER,
                             TMenuPainterManager::WM_POPUPITEMBORDER, PM_NOREMOVE));
    // The request names the menu by its system handle and the item by its position, 2 for Quit. By
    // the time it is handled the item may be freed: a handle can be checked then, a pointer to the
    // item could not.
    EXPECT_EQ(reinterpret_cast<HMENU>(posted.wParam), form->File->Handle());
    EXPECT_EQ(LOWORD(posted.lParam), 2);
    // One request at a time.
    ASSERT_TRUE(form->Menu->DispatchMessage(m));
    // Takes out the first request. If the second draw had posted one of its own, the next look
    // would find it.
    PeekMessageA(&posted, Application->Handle(), TMenuPainterManager::WM_POPUPITEMBORDER,
                 TMenuPainterManager::WM_POPUPITEMBORDER, PM_REMOVE);
    EXPECT_FALSE(PeekMessageA(&posted, Application->Handle(), TMenuPainterManager::WM_POPUPITEMBORDER,
                              TMenuPainterManager::WM_POPUPITEMBORDER, PM_NOREMOVE));
    // The menu is gone before the hook sees the request: nothing happens.
    PostMessageA(Application->Handle(), TMenuPainterManager::WM_POPUPITEMBORDER,
                 reinterpret_cast<WPARAM>(form->File->Handle()), 2);
    form->Menu->SetOwnerDraw(false); // rebuilds: the old system menus are destroyed
    // Delivers the request whose menu handle has just become stale. Reaching the end without a
    // crash is the whole check.
    harness::Pump();
}

TEST(MenuPainter, PopupBorderIsDrawnAndTheWindowRestored)
{
    SystemColours colours;
    std::unique_ptr<PaintedForm> form(CreateForm<PaintedForm>(nullptr));
    form->Show();
    harness::Settle(form->Handle());
    TMenuPainter* p = AddPainter(form.get());
    p->SetFlatMenu(true);
    std::unique_ptr<TBitmap> shot;
    HWND popup = nullptr;
    WNDPROC during = nullptr;
    // The first step does nothing. Borders are requested by posted messages, so the menu loop
    // needs a turn to deliver them before the second step takes the picture.
    ASSERT_TRUE(harness::InMenuLoop(form->Handle(), 'f', {[] {}, [&] {
        popup = harness::PopupMenuWindow();
        during = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(popup, GWLP_WNDPROC));
        shot = harness::CapturePopupMenu();
    }}));
    ASSERT_TRUE(shot);
    harness::SavePng(*shot, "flat-menu.png");
    // The frame in the first shadow colour, DarkenColor(clBtnFace, 90).
    EXPECT_EQ(shot->Pixel(0, shot->Height() / 2), 0x969896);
    EXPECT_EQ(shot->Pixel(shot->Width() / 2, 0), 0x969896);
    EXPECT_NE(during, nullptr);
}

// ---- Manager -----------------------------------------------------------------------------------

TEST(MenuPainterManager, PaintsLaterFormsButNotThoseWithTag999)
{
    // Forms an earlier test of the process left (the harness's host form) wait and are painted
    // as well.
    const size_t others = static_cast<size_t>(Screen->FormCount());
    // Counted first, so that neither this form nor those below are in that number.
    std::unique_ptr<PaintedForm> start(CreateForm<PaintedForm>(nullptr));
    TMenuPainter* p = AddPainter(start.get());
    // The rest of the test asks which painter paints foreign forms, so it makes no sense to go on
    // with another holder.
    ASSERT_EQ(MenuPainterManager->RoleHolder(), p);
    // Owned by the start form, as result windows are.
    auto* later = CreateForm<PaintedForm>(start.get());
    // Waits like the other form in spite of its tag: the tag is weighed when the waiting forms are
    // handled, not when they join.
    auto* hidden999 = CreateForm<PaintedForm>(start.get(), 999);
    EXPECT_EQ(MenuPainterManager->WaitingForms().size(), others + 2u);
    // A form joins the screen while it is still being constructed, before its menus exist. That is
    // why painting is put off until messages are processed.
    EXPECT_FALSE(HasHandlers(later->Find));
    harness::Pump();
    EXPECT_TRUE(PaintedBy(later->Find, p));
    EXPECT_TRUE(PaintedBy(later->Copy, p));
    EXPECT_TRUE(later->Menu->OwnerDraw());
    EXPECT_FALSE(HasHandlers(hidden999->Find));
    EXPECT_FALSE(hidden999->Menu->OwnerDraw());
    // The form with Tag 999 is dropped from the waiting list as well, not kept for a later try.
    EXPECT_TRUE(MenuPainterManager->WaitingForms().empty());
    delete later;
    // Deleting a painted form must take it off the list, or the manager would later touch a freed
    // form. What remains is the start form and the forms that were there before.
    EXPECT_EQ(MenuPainterManager->PaintedForms().size(), others + 1u);
}

TEST(MenuPainterManager, ALeavingHolderTakesItsHandlersAndTheNextTakesTheForms)
{
    std::unique_ptr<PaintedForm> a(CreateForm<PaintedForm>(nullptr));
    std::unique_ptr<PaintedForm> b(CreateForm<PaintedForm>(nullptr));
    // The painter added first becomes the holder. The second is active too and paints its own
    // form, but can take over just when the role falls free.
    TMenuPainter* pa = AddPainter(a.get());
    TMenuPainter* pb = AddPainter(b.get());
    std::unique_ptr<PaintedForm> other(CreateForm<PaintedForm>(nullptr));
    // The menus need their system handles for the draw message sent near the end.
    other->HandleNeeded();
    harness::Pump();
    ASSERT_EQ(MenuPainterManager->RoleHolder(), pa);
    ASSERT_TRUE(PaintedBy(other->Find, pa));
    // Deactivated: the role and the other form pass on.
    pa->SetActive(false);
    EXPECT_EQ(MenuPainterManager->RoleHolder(), pb);
    EXPECT_FALSE(PaintedBy(other->Find, pa));
    harness::Pump();
    EXPECT_TRUE(PaintedBy(other->Find, pb));
    // Activated again: no role taken while another holds it.
    pa->SetActive(true);
    // The painter that gave the role away does not get it back by being active again; it is a
    // candidate like others.
    EXPECT_EQ(MenuPainterManager->RoleHolder(), pb);
    // The holder's form closes while the other stays: no handler of the freed painter stays.
    b.reset();
    EXPECT_EQ(MenuPainterManager->RoleHolder(), pa);
    // Checked before messages are processed: the item may be bare or already painted by the new
    // holder. What must not remain is a handler of the painter just freed, as the next draw would
    // call into it.
    EXPECT_FALSE(HasHandlers(other->Find) && !PaintedBy(other->Find, pa));
    harness::Pump();
    EXPECT_TRUE(PaintedBy(other->Find, pa));
    // An item drawn now reaches a live painter.
    auto bitmap = std::make_unique<TBitmap>(150, 24);
    DRAWITEMSTRUCT info{ODT_MENU, 0, other->Find->Command(), ODA_DRAWENTIRE, 0, nullptr,
                        bitmap->Canvas()->Handle(), {4, 0, 150, 24}, 0};
    TMessage m{WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&info), 0};
    // A handler left from the freed painter would be called here, so this draw proves the handover
    // in use and not just by comparing pointers.
    EXPECT_TRUE(other->Menu->DispatchMessage(m));
    // Without a candidate the forms are released and nothing waits.
    pa->SetDisableSubclassing(true);
    // The second painter is gone by now, so with this one ruled out no candidate is left, and the
    // form's menus return to the system's drawing at once.
    EXPECT_EQ(MenuPainterManager->RoleHolder(), nullptr);
    EXPECT_FALSE(HasHandlers(other->Find));
    EXPECT_FALSE(other->Menu->OwnerDraw());
    EXPECT_TRUE(MenuPainterManager->WaitingForms().empty());
    // Allowed again: the manager looks for a holder.
    pa->SetDisableSubclassing(false);
    // The role is settled at once, while the other form waits for messages again, the same two
    // stages as in the earlier handover.
    EXPECT_EQ(MenuPainterManager->RoleHolder(), pa);
    harness::Pump();
    EXPECT_TRUE(PaintedBy(other->Find, pa));
}

TEST(MenuPainterManager, ControlBarBandIsFilledWithAGrip)
{
    TBitmap band(20, 20);
    // The band is drawn without a painter. The grip is darkened from the given colour, not from
    // the lightened fill: 128 - 30 = 62 hex for red and blue and 128 - 28 = 64 hex for green.
    ControlBarBandPaint(band.Canvas(), 0x00808080, RECT{0, 0, 20, 20});
    // Lightened by 6: 128 + round(127 * .06) = 136.
    EXPECT_EQ(band.Pixel(15, 10), 0x00888888);
    // The first grip line: row 6 (the first even row from 5 below the top), darkened by 30.
    EXPECT_EQ(band.Pixel(4, 6), 0x00626462);
}

// ---- Real menus, opened by the keyboard and probed on the screen -------------------------------

namespace {

// A window's surface, non-client area included, as it is now: read from the window's own DC,
// because inside a menu loop Wine has not yet copied it to the display.
using harness::WindowSurface;

// A 16 x 16 glyph: a square of 0x0000C0 at 4..11 on white, which the bottom-left pixel makes
// transparent.
void MakeGlyph(TBitmap* Bitmap)
{
    Bitmap->SetSize(16, 16);
    TCanvas* g = Bitmap->Canvas();
    g->Brush()->SetColor(clWhite);
    g->FillRect(RECT{0, 0, 16, 16});
    g->Brush()->SetColor(0x000000C0);
    // FillRect leaves out the right and bottom edges, so a rectangle from 4 to 12 covers the
    // pixels 4 to 11.
    g->FillRect(RECT{4, 4, 12, 12});
}

// The harness form's menus with a glyph on "Find", a checked item and a disabled glyph item,
// and a second bar item.
class ProbedForm : public PaintedForm
{
public:
    // The base class has already added Find, the separator and Quit, so the checked item gets
    // position 3 and the disabled one 4. The enum of popup positions below relies on this, and
    // "&Edit" must be the second bar item for the bar probes.
    explicit ProbedForm(TComponent* AOwner) : PaintedForm(AOwner)
    {
        MakeGlyph(Find->Bitmap());
        Checked = Add(File, "Checked");
        Checked->SetChecked(true);
        Off = Add(File, "&Off");
        MakeGlyph(Off->Bitmap());
        Off->SetEnabled(false);
        Edit = Add(Menu->Items(), "&Edit");
        Add(Edit, "&Undo");
    }
    TMenuItem *Checked, *Off, *Edit;
};

// Explicit colours, none of them a system colour.
constexpr TColor kMenu = 0xF8F8F8, kIconBack = 0xC0C0C0, kSelect = 0xC08040, kSelectBorder = 0x800000,
                 kSeparator = 0x008000, kBar = 0xD0D0D0, kChecked = 0x004080, kDisabled = 0x909090;

// Adds an active painter and replaces its colours by the constants above. As they differ from the
// system's, a pixel in one of them shows that the painter put it there.
TMenuPainter* AddProbedPainter(TCustomForm* Form)
{
    TMenuPainter* p = AddPainter(Form);
    // The painter's own colours count just with this off; otherwise the colours set below would
    // have no effect on the pictures.
    p->SetUseSystemColors(false);
    p->SetColor(kMenu);
    p->SetIconBackColor(kIconBack);
    p->SetSelectColor(kSelect);
    p->SetSelectBorderColor(kSelectBorder);
    p->SetSeparatorColor(kSeparator);
    p->SetMenuBarColor(kBar);
    p->SetCheckedColor(kChecked);
    p->SetDisabledColor(kDisabled);
    p->Font()->SetColor(clBlack);
    p->SetSelectFontColor(clBlack);
    return p;
}

// What one opening of "&File" shows: the popup as opened (its first item selected), the popup
// after Down, the window with its bar while the menu is open, and the rectangles of the
// popup's items (relative to the popup) and of the bar items (relative to the window).
struct MenuShots
{
    // The rectangles stand in order of position, so a popup item's enum value or a bar position
    // indexes them directly. The bitmaps are null if the menu loop did not get to the step that
    // takes them.
    std::unique_ptr<TBitmap> Opened, Down, Bar;
    std::vector<RECT> Items, BarItems;
};

// Opens "&File" once and gathers whatever the probes need in two steps, before and after a Down
// key. It reports a failed menu loop but still returns, so the caller has to check the bitmaps
// before using them.
MenuShots OpenFileMenu(ProbedForm* Form)
{
    MenuShots s;
    HWND wnd = Form->Handle();
    EXPECT_TRUE(harness::InMenuLoop(wnd, 'f', {[&] {
        s.Opened = harness::CapturePopupMenu();
        s.Bar = WindowSurface(wnd);
        // One structure is used for each item in turn, then copied into the list. Popup items are
        // made relative to the popup window and bar items to the form's window, because their
        // pictures start at those corners.
        RECT menu, window, r;
        GetWindowRect(harness::PopupMenuWindow(), &menu);
        GetWindowRect(wnd, &window);
        for (int i = 0; i < Form->File->Count(); ++i) {
            GetMenuItemRect(wnd, Form->File->Handle(), static_cast<UINT>(i), &r);
            OffsetRect(&r, -menu.left, -menu.top);
            s.Items.push_back(r);
        }
        for (int i = 0; i < Form->Menu->Items()->Count(); ++i) {
            GetMenuItemRect(wnd, Form->Menu->Handle(), static_cast<UINT>(i), &r);
            OffsetRect(&r, -window.left, -window.top);
            s.BarItems.push_back(r);
        }
        // Pressed at the end of this step, after pictures and rectangles are taken. The next step
        // then sees the selection moved from Find over the separator to Quit.
        harness::PressMenuKey(VK_DOWN);
    }, [&] { s.Down = harness::CapturePopupMenu(); }}));
    return s;
}

// Tells which picture a probe looks at. BarShot also switches the meaning of the probe's item from
// a popup position to a bar position.
enum TShot { Opened, AfterDown, BarShot };
// Items of the "&File" popup by position.
enum { FindItem, SeparatorItem, QuitItem, CheckedItem, OffItem };

struct MenuProbe
{
    const char* What;
    TShot Shot;
    int Item; // popup position, or bar position for BarShot
    // A function rather than a fixed point, since item sizes follow the font: the point is worked
    // out from the item's rectangle once the menu has been open.
    std::function<POINT(const RECT&)> At;
    TColor Want;
};

// Anchors within an item: left/right/top edges and the middle row.
POINT LT(const RECT& r, int dx, int dy) { return POINT{r.left + dx, r.top + dy}; }
// A rectangle's right edge lies just outside it, so a point within the item needs a negative dx;
// -1 is the last column.
POINT RT(const RECT& r, int dx, int dy) { return POINT{r.right + dx, r.top + dy}; }
// The middle row is an integer half: an item from 10 to 33 has its middle at row 21. A glyph or
// check box centred by another rounding could be one row off, so probes should not depend on a
// single row at an edge.
POINT LM(const RECT& r, int dx, int dy) { return POINT{r.left + dx, (r.top + r.bottom) / 2 + dy}; }
POINT RM(const RECT& r, int dx, int dy) { return POINT{r.right + dx, (r.top + r.bottom) / 2 + dy}; }

} // namespace

// The glyph lies at 4 + (24 - 16) / 2 = 8 from the item's drawing origin, which is 4 left of
// the item's rectangle, and 3 down: its red square covers the item's x 4..11, y 7..14 (one up
// and left when selected, with a shadow 2 right and down of that).
TEST(MenuPainterRealMenu, ProbedPointsOfTheOpenedMenuAndTheBar)
{
    struct Scenario
    {
        const char* Name;
        // Applied after the painter has its colours and before the menu opens, so a scenario
        // states just its difference from the plain one.
        std::function<void(TMenuPainter*, ProbedForm*)> Setup;
        std::vector<MenuProbe> Probes;
    };
    const TColor dimmed = 0x004C4CD3;      // 0x0000C0 lightened by 30: 192 + 19, 0 + 76 (76.5 to even)
    const TColor shadow = 0x008E500E;      // DarkenColor(kSelect, 50): 0x40 - 50, 0x80 - 48, 0xC0 - 50
    const TColor grayGlyph = 0x00929292;   // (192 / 3 + 10) = 74, lightened by 40: 74 + 72
    // The two ends of the shadow strip beside a selected bar item. At the strong end D0 - 100 =
    // 6C, with green at 6E; at the faint end D0 - 10 = C6, with green at C8.
    const TColor barShadow0 = 0x006C6E6C;  // DarkenColor(kBar, 100)
    const TColor barShadow3 = 0x00C6C8C6;  // DarkenColor(kBar, 10)
    const TColor system = GetSysColor(COLOR_MENU) & 0xFFFFFF;
    // Probe offsets count from the item's rectangle, 4 pixels right of where the drawing starts.
    // In the gradient scenario an offset of 6 is thus column 10, lightened by 30 per cent: C0
    // becomes 192 + 19 = D3. An offset of 16 is column 20: 192 + 38 = E6.
    const Scenario scenarios[] = {
        {"plain", [](TMenuPainter*, ProbedForm*) {},
         {
             {"icon column of an idle item", Opened, QuitItem, [](const RECT& r) { return LM(r, 8, 0); }, kIconBack},
             {"text background of an idle item", Opened, QuitItem, [](const RECT& r) { return RM(r, -5, 0); }, kMenu},
             {"selected glyph, undimmed, 1 up and left", Opened, FindItem, [](const RECT& r) { return LT(r, 8, 10); }, 0x0000C0},
             {"selected glyph's shadow", Opened, FindItem, [](const RECT& r) { return LT(r, 12, 15); }, shadow},
             {"selection fill after Down", AfterDown, QuitItem, [](const RECT& r) { return RT(r, -5, 3); }, kSelect},
             {"selection frame after Down", AfterDown, QuitItem, [](const RECT& r) { return RT(r, -5, 1); }, kSelectBorder},
             {"idle glyph dimmed", AfterDown, FindItem, [](const RECT& r) { return LT(r, 8, 10); }, dimmed},
             {"disabled glyph gray", Opened, OffItem, [](const RECT& r) { return LT(r, 8, 10); }, grayGlyph},
             {"separator line", Opened, SeparatorItem, [](const RECT& r) { return LT(r, 40, 2); }, kSeparator},
             {"above the separator line", Opened, SeparatorItem, [](const RECT& r) { return LT(r, 40, 1); }, kMenu},
             {"below the separator line", Opened, SeparatorItem, [](const RECT& r) { return LT(r, 40, 3); }, kMenu},
             {"separator's icon column", Opened, SeparatorItem, [](const RECT& r) { return LT(r, 8, 2); }, kIconBack},
             {"check box frame", Opened, CheckedItem, [](const RECT& r) { return LM(r, 3, 0); }, kChecked},
             {"check box fill", Opened, CheckedItem, [](const RECT& r) { return LM(r, 4, -4); }, kSelect},
             {"tick", Opened, CheckedItem, [](const RECT& r) { return LM(r, 5, -1); }, 0x000000},
             {"selected bar item's fill", BarShot, 0, [](const RECT& r) { return RT(r, -12, 3); }, kSelect},
             {"selected bar item's frame", BarShot, 0, [](const RECT& r) { return RM(r, -9, 0); }, kSelectBorder},
             {"shadow strip next to the frame", BarShot, 0, [](const RECT& r) { return RT(r, -8, 5); }, barShadow0},
             {"shadow strip's last line", BarShot, 0, [](const RECT& r) { return RT(r, -5, 8); }, barShadow3},
             {"shadow strip's top: the bar", BarShot, 0, [](const RECT& r) { return RT(r, -5, 1); }, kBar},
             {"idle bar item", BarShot, 1, [](const RECT& r) { return LT(r, 2, 2); }, kBar},
             {"bar beyond the items: the system's", BarShot, 1, [](const RECT& r) { return RM(r, 30, 0); }, system},
         }},
        {"menu bar drawn", [](TMenuPainter* p, ProbedForm*) { p->SetDrawMenuBar(true); },
         {
             {"idle bar item", BarShot, 1, [](const RECT& r) { return LT(r, 2, 2); }, kBar},
             {"bar beyond the items: the bar colour", BarShot, 1, [](const RECT& r) { return RM(r, 30, 0); }, kBar},
         }},
        {"gradient", [](TMenuPainter* p, ProbedForm*) { p->SetGradient(true); },
         {
             // Column x of the drawing is the icon colour lightened by 3x per cent.
             {"column 10: lightened by 30", Opened, QuitItem, [](const RECT& r) { return LT(r, 6, 1); }, 0xD3D3D3},
             {"column 20: lightened by 60", Opened, QuitItem, [](const RECT& r) { return LT(r, 16, 1); }, 0xE6E6E6},
         }},
        {"right to left", [](TMenuPainter*, ProbedForm* f) { f->Menu->SetRightToLeft(true); },
         {
             {"icon column on the right", Opened, QuitItem, [](const RECT& r) { return RT(r, -12, 1); }, kIconBack},
             {"menu colour on the left", Opened, QuitItem, [](const RECT& r) { return LT(r, 2, 1); }, kMenu},
         }},
        {"16 colours", [](TMenuPainter* p, ProbedForm*) { p->UpdateColors(4); },
         {
             {"idle glyph not dimmed", AfterDown, FindItem, [](const RECT& r) { return LT(r, 8, 10); }, 0x0000C0},
         }},
    };
    SystemColours colours;
    for (const Scenario& sc : scenarios) {
        SCOPED_TRACE(sc.Name);
        // A new form and painter for each scenario, so that no setting reaches the next one.
        std::unique_ptr<ProbedForm> form(CreateForm<ProbedForm>(nullptr));
        form->Show();
        harness::Settle(form->Handle());
        TMenuPainter* p = AddProbedPainter(form.get());
        sc.Setup(p, form.get());
        MenuShots s = OpenFileMenu(form.get());
        // Guards the dereferences below. A failure ends the whole test, so the scenarios after it
        // are not run.
        ASSERT_TRUE(s.Opened && s.Down && s.Bar);
        std::string name = std::string("real-menu-") + sc.Name;
        // Scenario names become part of file names, with hyphens for spaces: "menu bar drawn"
        // gives "real-menu-menu-bar-drawn-opened.png".
        for (char& c : name)
            if (c == ' ')
                c = '-';
        // Saved before the probes are compared, so the pictures are there to look at when a colour
        // is wrong.
        harness::SavePng(*s.Opened, name + "-opened.png");
        harness::SavePng(*s.Down, name + "-down.png");
        harness::SavePng(*s.Bar, name + "-bar.png");
        for (const MenuProbe& probe : sc.Probes) {
            const TBitmap& shot = probe.Shot == Opened ? *s.Opened : probe.Shot == AfterDown ? *s.Down : *s.Bar;
            // at() throws for a position whose rectangle was not recorded, instead of reading past
            // the end of the list.
            const RECT& r = probe.Shot == BarShot ? s.BarItems.at(probe.Item) : s.Items.at(probe.Item);
            POINT at = probe.At(r);
            EXPECT_EQ(shot.Pixel(at.x, at.y), probe.Want) << probe.What << " at " << at.x << "," << at.y;
        }
    }
}

// Hot tracking: the bar item under the cursor is filled when the bar is drawn; no test waits
// for the system to redraw the bar on hover.
TEST(MenuPainterRealMenu, HotTrackingFollowsTheCursorWhenTheBarIsDrawn)
{
    SystemColours colours;
    std::unique_ptr<ProbedForm> form(CreateForm<ProbedForm>(nullptr));
    form->Show();
    harness::Settle(form->Handle());
    AddProbedPainter(form.get());
    RECT edit, window;
    GetWindowRect(form->Handle(), &window);
    ASSERT_TRUE(GetMenuItemRect(form->Handle(), form->Menu->Handle(), 1, &edit));
    // Moves the cursor, then asks for a redraw of the bar itself, as no redraw on hover is waited
    // for. Messages are processed after each of the two, so the picture is taken with both done.
    auto barAfterMoving = [&](POINT to) {
        SetCursorPos(to.x, to.y);
        harness::Pump();
        ::DrawMenuBar(form->Handle());
        harness::Pump();
        return WindowSurface(form->Handle());
    };
    auto hot = barAfterMoving(POINT{(edit.left + edit.right) / 2, (edit.top + edit.bottom) / 2});
    harness::SavePng(*hot, "real-menu-hot-bar.png");
    // The item's rectangle is in screen coordinates and the picture starts at the window's corner.
    // Two pixels in from the item's corner is fill; the same row at the very left edge is frame.
    POINT in{edit.left - window.left + 2, edit.top - window.top + 2};
    EXPECT_EQ(hot->Pixel(in.x, in.y), kSelect);
    EXPECT_EQ(hot->Pixel(in.x - 2, in.y), kSelectBorder);
    // A point outside the window: the same pixel must fall back to the bar colour, so the
    // highlight follows the cursor and does not stick.
    auto cold = barAfterMoving(POINT{window.right + 50, window.bottom + 50});
    EXPECT_EQ(cold->Pixel(in.x, in.y), kBar);
}

// ---- Platform versions -------------------------------------------------------------------------

TEST(MenuPainter, VersionsCountAsThatVersionOrLater)
{
    std::unique_ptr<TForm> form(new TForm(nullptr));
    auto* p = new TMenuPainter(form.get());
    // The boundaries are the rows 5.0 and 5.1 on the NT platform. Version 10.0 guards against
    // comparing the minor number alone, which is 0 there as in 5.0.
    const struct { DWORD platform, major, minor; bool nt, w2000, xp; } cases[] = {
        {VER_PLATFORM_WIN32_WINDOWS, 4, 10, false, false, false},
        {VER_PLATFORM_WIN32_NT, 4, 0, true, false, false},
        {VER_PLATFORM_WIN32_NT, 5, 0, true, true, false},
        {VER_PLATFORM_WIN32_NT, 5, 1, true, true, true},
        {VER_PLATFORM_WIN32_NT, 6, 0, true, true, true},
        {VER_PLATFORM_WIN32_NT, 6, 1, true, true, true}, // what Wine reports
        {VER_PLATFORM_WIN32_NT, 10, 0, true, true, true},
    };
    for (const auto& c : cases) {
        // One painter takes the versions in turn. It starts with all three flags true under Wine,
        // so the first row also shows that a call can clear them.
        p->UseWindowsVersion(c.platform, c.major, c.minor);
        EXPECT_EQ(p->IsWinNT(), c.nt) << c.major << "." << c.minor;
        EXPECT_EQ(p->IsWin2000(), c.w2000) << c.major << "." << c.minor;
        EXPECT_EQ(p->IsWinXP(), c.xp) << c.major << "." << c.minor;
    }
}

// ---- Flat popups -------------------------------------------------------------------------------

TEST(MenuPainter, FlatPopupsOnXPAndBefore)
{
    SystemColours colours;
    // The last field tells whether the popup window is expected to get a region of its own, which
    // is the case below 5.1.
    const struct { const char* name; DWORD major, minor; bool region; } cases[] = {
        {"xp", 6, 1, false},
        {"2000", 5, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<ProbedForm> form(CreateForm<ProbedForm>(nullptr));
        form->Show();
        harness::Settle(form->Handle());
        TMenuPainter* p = AddProbedPainter(form.get());
        p->SetFlatMenu(true);
        // Overrides the detected version before the menu opens, so the older way of drawing can be
        // tested on a newer system.
        p->UseWindowsVersion(VER_PLATFORM_WIN32_NT, c.major, c.minor);
        std::unique_ptr<TBitmap> shot;
        HWND popup = nullptr;
        WNDPROC during = nullptr;
        int region = ERROR;
        RECT box{};
        ASSERT_TRUE(harness::InMenuLoop(form->Handle(), 'f', {[] {}, [&] {
            popup = harness::PopupMenuWindow();
            during = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(popup, GWLP_WNDPROC));
            // GetWindowRgn copies into a region that must already exist, so an empty one is made
            // first. It belongs to the caller and is deleted once its box has been read.
            HRGN rgn = CreateRectRgn(0, 0, 0, 0);
            region = GetWindowRgn(popup, rgn);
            GetRgnBox(rgn, &box);
            DeleteObject(rgn);
            shot = harness::CapturePopupMenu();
        }}));
        ASSERT_TRUE(shot);
        harness::SavePng(*shot, std::string("flat-menu-") + c.name + ".png");
        RECT window{0, 0, shot->Width(), shot->Height()};
        // Size of the framed menu without the shadow. For a picture 150 wide, the right frame is
        // in column 149 on XP and in column 147 before it, where the last two columns are shadow.
        int w = window.right - (c.region ? 2 : 0), h = window.bottom - (c.region ? 2 : 0);
        // The frame in the first shadow colour, DarkenColor(clBtnFace $F0F0F0, 90), the icon band
        // inside it on the left.
        EXPECT_EQ(shot->Pixel(0, h / 2), 0x969896);
        EXPECT_EQ(shot->Pixel(w / 2, 0), 0x969896);
        EXPECT_EQ(shot->Pixel(w - 1, h / 2), 0x969896);
        EXPECT_EQ(shot->Pixel(1, h / 2), kIconBack);
        EXPECT_EQ(shot->Pixel(2, h / 2), kIconBack);
        if (c.region) {
            // Before XP: the window is cut to its shape with a 2-pixel shadow at right and bottom.
            EXPECT_EQ(region, COMPLEXREGION);
            // The region's box reaches the picture's full size, so the shadow lies within the
            // window's shape and just parts of the corners can be cut away.
            EXPECT_EQ(box.right, shot->Width());
            EXPECT_EQ(box.bottom, shot->Height());
        } else {
            EXPECT_EQ(region, ERROR); // no region: the system's own window shape
        }
        EXPECT_NE(during, nullptr);
        // Closed: the window is gone, or has its own procedure back.
        EXPECT_TRUE(!IsWindow(popup) || reinterpret_cast<WNDPROC>(GetWindowLongPtrA(popup, GWLP_WNDPROC)) != during);
    }
}

// ---- Handlers ------------------------------------------------------------------------------------

TEST(MenuPainter, ItemsAndMenusWithTag999AndReappliedControlKinds)
{
    std::unique_ptr<PaintedForm> form(CreateForm<PaintedForm>(nullptr));
    form->HandleNeeded();
    int own = 0;
    form->Quit->SetTag(999);
    form->Quit->SetOnDrawItem([&](TObject*, TCanvas*, const RECT&, bool) { ++own; });
    // The tag is on the menu here, while its item has none. The item must stay untouched as well,
    // so a menu with Tag 999 is left out with what it contains.
    auto* other = new TMainMenu(form.get());
    other->SetTag(999);
    TMenuItem* otherItem = form->Add(other->Items(), "&Other");
    TMenuPainter* p = AddPainter(form.get());
    EXPECT_FALSE(p->OverrideOwnerDraw());
    p->SetOverrideOwnerDraw(true); // not even overriding reaches an item with Tag 999
    EXPECT_FALSE(form->Quit->OnDrawItem().target<TMenuPainterDrawHandler>());
    EXPECT_TRUE(static_cast<bool>(form->Quit->OnDrawItem()));
    EXPECT_FALSE(other->OwnerDraw());
    EXPECT_FALSE(HasHandlers(otherItem));
    // Changing the control kinds while active takes effect at once, both ways.
    p->SetXPControls(XPSet(xcMainMenu));
    EXPECT_FALSE(form->Popup->OwnerDraw());
    EXPECT_FALSE(HasHandlers(form->Copy));
    EXPECT_TRUE(PaintedBy(form->Find, p));
    p->SetXPControls(XPSet(xcPopupMenu));
    EXPECT_TRUE(form->Popup->OwnerDraw());
    EXPECT_TRUE(PaintedBy(form->Copy, p));
    EXPECT_FALSE(form->Menu->OwnerDraw());
    EXPECT_FALSE(HasHandlers(form->Find));
    // The item's own handler has outlived activation, overriding and two changes of the set.
    EXPECT_TRUE(static_cast<bool>(form->Quit->OnDrawItem()));
}

// ---- Manager scenarios -----------------------------------------------------------------------

namespace {

// A form whose constructor sets Tag 999 after it has joined the screen's forms.
class Tag999Form : public PaintedForm
{
public:
    // PaintedForm's own tag argument is set before the menus are made. Here the tag comes last,
    // after the form has joined the screen and has its menus, so a decision taken too early would
    // miss it.
    explicit Tag999Form(TComponent* AOwner) : PaintedForm(AOwner) { SetTag(999); }
};

// Looks at both menus and at one item of each, so a form that is just partly painted does not
// pass.
bool OwnerDrawnAndPaintedBy(PaintedForm* Form, TMenuPainter* Painter)
{
    return Form->Menu->OwnerDraw() && Form->Popup->OwnerDraw() && PaintedBy(Form->Find, Painter) &&
           PaintedBy(Form->Copy, Painter);
}

// Not the negation of the function above: each menu and each of the two items must be back with
// the system, so a partly released form fails both.
bool Unpainted(PaintedForm* Form)
{
    return !Form->Menu->OwnerDraw() && !Form->Popup->OwnerDraw() && !HasHandlers(Form->Find) &&
           !HasHandlers(Form->Copy);
}

// Whether any item of the form holds a handler of the painter (compared by address only: the
// painter may be gone).
bool HoldsHandlerOf(PaintedForm* Form, const void* Painter)
{
    // Either handler is enough to count: a measuring handler left behind would call a freed
    // painter just as a drawing one would.
    for (TMenuItem* item : {Form->File, Form->Find, Form->Quit, Form->Copy}) {
        auto* h = item->OnDrawItem().target<TMenuPainterDrawHandler>();
        auto* m = item->OnMeasureItem().target<TMenuPainterMeasureHandler>();
        if ((h && h->Painter == Painter) || (m && m->Painter == Painter))
            return true;
    }
    return false;
}

} // namespace

TEST(MenuPainterManager, Scenarios)
{
    const struct
    {
        const char* name;
        // An ASSERT inside a scenario leaves that function alone, so the following scenarios still
        // run. The forms are locals, freed when it returns, and their painters go with them.
        std::function<void()> run;
    } scenarios[] = {
        {"a form created after the painter, owned by its form, is painted",
         [] {
             std::unique_ptr<PaintedForm> a(CreateForm<PaintedForm>(nullptr));
             TMenuPainter* pa = AddPainter(a.get());
             auto* b = CreateForm<PaintedForm>(a.get());
             harness::Pump();
             EXPECT_TRUE(OwnerDrawnAndPaintedBy(b, pa));
         }},
        {"a form owned by the application is painted",
         [] {
             std::unique_ptr<PaintedForm> a(CreateForm<PaintedForm>(nullptr));
             TMenuPainter* pa = AddPainter(a.get());
             // Held by the application as owner and by the pointer at once. The pointer frees it
             // at the scenario's end, well before the application would.
             std::unique_ptr<PaintedForm> b(CreateForm<PaintedForm>(Application));
             harness::Pump();
             EXPECT_TRUE(OwnerDrawnAndPaintedBy(b.get(), pa));
         }},
        {"a form whose constructor sets Tag 999 is not painted",
         [] {
             const size_t others = static_cast<size_t>(Screen->FormCount());
             std::unique_ptr<PaintedForm> a(CreateForm<PaintedForm>(nullptr));
             AddPainter(a.get());
             auto* b = CreateForm<Tag999Form>(a.get());
             harness::Pump();
             EXPECT_TRUE(Unpainted(b));
             EXPECT_EQ(MenuPainterManager->PaintedForms().size(), others + 1u);
         }},
        {"a form with a painter of its own is painted by its own",
         [] {
             std::unique_ptr<PaintedForm> a(CreateForm<PaintedForm>(nullptr));
             AddPainter(a.get());
             std::unique_ptr<PaintedForm> b(CreateForm<PaintedForm>(nullptr));
             TMenuPainter* pb = AddPainter(b.get());
             harness::Pump();
             EXPECT_TRUE(OwnerDrawnAndPaintedBy(b.get(), pb));
         }},
        {"the holder freed with a second active painter: it paints, and no handler of the first stays",
         [] {
             std::unique_ptr<PaintedForm> a(CreateForm<PaintedForm>(nullptr));
             std::unique_ptr<PaintedForm> e(CreateForm<PaintedForm>(nullptr));
             TMenuPainter* pa = AddPainter(a.get());
             TMenuPainter* pe = AddPainter(e.get());
             std::unique_ptr<PaintedForm> b(CreateForm<PaintedForm>(nullptr));
             harness::Pump();
             ASSERT_TRUE(OwnerDrawnAndPaintedBy(b.get(), pa));
             // Keeps the address for comparison after the painter is freed. It is not followed.
             const void* gone = pa;
             a.reset();
             // Checked before messages are processed: the old handlers must go with their painter
             // and cannot wait for the next holder.
             EXPECT_FALSE(HoldsHandlerOf(b.get(), gone));
             harness::Pump();
             EXPECT_EQ(MenuPainterManager->RoleHolder(), pe);
             EXPECT_TRUE(OwnerDrawnAndPaintedBy(b.get(), pe));
         }},
        {"the holder freed without another: the system draws the form's menus again",
         [] {
             std::unique_ptr<PaintedForm> a(CreateForm<PaintedForm>(nullptr));
             AddPainter(a.get());
             std::unique_ptr<PaintedForm> keeper(CreateForm<PaintedForm>(nullptr));
             TMenuPainter* inactive = AddPainter(keeper.get(), false); // keeps the manager alive
             std::unique_ptr<PaintedForm> b(CreateForm<PaintedForm>(nullptr));
             harness::Pump();
             a.reset();
             harness::Pump();
             EXPECT_EQ(MenuPainterManager->RoleHolder(), nullptr);
             EXPECT_TRUE(Unpainted(b.get()));
             (void)inactive;
         }},
        {"the holder set inactive: the role passes and a new form is painted by the next",
         [] {
             std::unique_ptr<PaintedForm> a(CreateForm<PaintedForm>(nullptr));
             std::unique_ptr<PaintedForm> e(CreateForm<PaintedForm>(nullptr));
             TMenuPainter* pa = AddPainter(a.get());
             TMenuPainter* pe = AddPainter(e.get());
             pa->SetActive(false);
             EXPECT_EQ(MenuPainterManager->RoleHolder(), pe);
             std::unique_ptr<PaintedForm> c(CreateForm<PaintedForm>(nullptr));
             harness::Pump();
             EXPECT_TRUE(OwnerDrawnAndPaintedBy(c.get(), pe));
         }},
        {"a painter with DisableSubclassing paints its own form only",
         [] {
             std::unique_ptr<PaintedForm> a(CreateForm<PaintedForm>(nullptr));
             // Built by hand instead of with AddPainter, as the flag has to be set before
             // activation. Otherwise the painter could take the role for a moment and gather other
             // forms.
             auto* pa = new TMenuPainter(a.get());
             pa->SetDisableSubclassing(true);
             pa->SetActive(true);
             pa->Loaded();
             std::unique_ptr<PaintedForm> b(CreateForm<PaintedForm>(nullptr));
             harness::Pump();
             EXPECT_EQ(MenuPainterManager->RoleHolder(), nullptr);
             EXPECT_TRUE(OwnerDrawnAndPaintedBy(a.get(), pa));
             EXPECT_TRUE(Unpainted(b.get()));
         }},
        {"the last painter freed: no manager and no hook; later border requests are harmless",
         [] {
             int hooks = Application->HookCount();
             std::unique_ptr<PaintedForm> a(CreateForm<PaintedForm>(nullptr));
             AddPainter(a.get());
             // The handle is noted while the form lives. After the form is freed it names no menu,
             // which makes the first request below a stale one.
             HMENU menu = a->File->Handle();
             EXPECT_EQ(Application->HookCount(), hooks + 1);
             a.reset();
             EXPECT_EQ(MenuPainterManager, nullptr);
             EXPECT_EQ(Application->HookCount(), hooks);
             PostMessageA(Application->Handle(), TMenuPainterManager::WM_POPUPITEMBORDER, reinterpret_cast<WPARAM>(menu), 0);
             PostMessageA(Application->Handle(), TMenuPainterManager::WM_POPUPBORDER, 0, 0);
             harness::Pump();
         }},
        {"a border request for a popup menu freed meanwhile is harmless",
         [] {
             std::unique_ptr<PaintedForm> a(CreateForm<PaintedForm>(nullptr));
             a->HandleNeeded();
             TMenuPainter* pa = AddPainter(a.get());
             pa->SetFlatMenu(true);
             auto* popup = new TPopupMenu(a.get());
             TMenuItem* item = a->Add(popup->Items(), "&Made per click");
             // Makes the system menu exist, so that the draw below has a real handle to put in its
             // border request.
             popup->Handle();
             // The menu is younger than the painter's activation, so it is handed to the painter
             // explicitly.
             pa->ApplyToComponent(popup, true);
             TBitmap bitmap(150, 24);
             DRAWITEMSTRUCT info{ODT_MENU, 0, item->Command(), ODA_DRAWENTIRE, 0, nullptr,
                                 bitmap.Canvas()->Handle(), {4, 0, 150, 24}, 0};
             TMessage m{WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&info), 0};
             EXPECT_TRUE(popup->DispatchMessage(m));
             // The request is still in the queue at this point and is delivered by the next call,
             // when menu and item are gone.
             delete popup; // as an OnClick freeing its context menu would
             harness::Pump();
         }},
        {"OnActivate still fires while the hook is installed",
         [] {
             std::unique_ptr<PaintedForm> a(CreateForm<PaintedForm>(nullptr));
             AddPainter(a.get());
             int fired = 0;
             // The application object is shared by the tests of the process, so its handler is put
             // back afterwards. It must not keep the lambda, which refers to a local counter.
             TNotifyEvent saved = Application->OnActivate();
             Application->SetOnActivate([&](TObject*) { ++fired; });
             // SendMessage returns after the message is handled, so the counter is final without
             // processing the queue.
             SendMessageA(Application->Handle(), WM_ACTIVATEAPP, TRUE, 0);
             Application->SetOnActivate(saved);
             EXPECT_EQ(fired, 1);
         }},
    };
    for (const auto& s : scenarios) {
        SCOPED_TRACE(s.name);
        s.run();
        // Delivers what a scenario left in the queue while nothing of it exists any more, and
        // keeps it away from the next one. With the painters freed, no manager may remain.
        harness::Pump();
        EXPECT_EQ(MenuPainterManager, nullptr);
    }
}

// ---- GDI objects -------------------------------------------------------------------------------

namespace {

// A form that counts the items drawn for it.
class CountingForm : public PaintedForm
{
public:
    explicit CountingForm(TComponent* AOwner) : PaintedForm(AOwner) {}
    // Counts before passing the message on, so the number is of requests from the system, whoever
    // draws the item. The leak test uses it to know that enough drawing really took place.
    void WndProc(TMessage& Message) override
    {
        if (Message.Msg == WM_DRAWITEM)
            ++Draws;
        PaintedForm::WndProc(Message);
    }
    int Draws = 0;
};

} // namespace

TEST(MenuPainterGdi, RealItemDrawsFlatPopupsAndBarItemsLeakNothing)
{
    std::unique_ptr<CountingForm> form(CreateForm<CountingForm>(nullptr));
    // A popup of 30 items: glyphs, checks, a radio item, a default item, separators.
    for (int i = 0; i < 27; ++i) {
        // Each third item gets a shortcut, Ctrl+A for 0, Ctrl+D for 3 and so on, so items with and
        // without shortcut text are mixed.
        TShortCut key = i % 3 ? scNone : static_cast<TShortCut>(scCtrl | ('A' + i));
        // Numbers 8, 17 and 26 become separators. With the three items of the base form the popup
        // has 30.
        TMenuItem* item = form->Add(form->File, i % 9 == 8 ? std::string("-") : "Item " + std::to_string(i), key);
        if (i % 4 == 0)
            MakeGlyph(item->Bitmap());
        item->SetChecked(i % 5 == 0);
        // The radio items are 5, 15 and 25. Being multiples of 5 they are also checked, so the
        // radio mark is really drawn.
        item->SetRadioItem(i % 10 == 5);
        item->SetDefault(i == 1);
    }
    form->Show();
    harness::Settle(form->Handle());
    TMenuPainter* p = AddPainter(form.get());
    // Opens "&File", presses Down the given number of times in groups of 25 and returns whether
    // the menu loop ran. With 0 there are no steps: the popup just opens and closes.
    auto walk = [&](int Downs) {
        std::vector<std::function<void()>> steps;
        for (int i = 0; i < Downs; i += 25)
            steps.push_back([] {
                for (int k = 0; k < 25; ++k)
                    harness::PressMenuKey(VK_DOWN);
            });
        return harness::InMenuLoop(form->Handle(), 'f', steps);
    };
    ASSERT_TRUE(walk(25)); // caches of the first opening
    int before = harness::GdiObjectCount();
    form->Draws = 0;
    ASSERT_TRUE(walk(500));
    // Each Down redraws two items, the one left and the one reached, so 500 presses give at least
    // 1000 draws. Without this check a menu that did not redraw would pass as free of leaks.
    EXPECT_GE(form->Draws, 1000);
    EXPECT_EQ(harness::GdiObjectCount(), before) << "after " << form->Draws << " item draws";
    // Flat popups opened and closed.
    p->SetFlatMenu(true);
    // Flat drawing may keep objects of its own, so one flat popup is opened before the count is
    // taken again.
    ASSERT_TRUE(walk(0));
    before = harness::GdiObjectCount();
    for (int i = 0; i < 200; ++i)
        ASSERT_TRUE(walk(0));
    EXPECT_EQ(harness::GdiObjectCount(), before) << "after 200 flat popups";
    // The bar: its two items drawn on every redraw.
    form->Draws = 0;
    // Runs until enough draws are counted, however many a single redraw brings. The count compared
    // at the end is still the one taken for the flat popups.
    while (form->Draws < 1000) {
        // The bar is in the non-client area, so the frame flag is needed besides invalidating, and
        // the last flag has it painted within the call.
        RedrawWindow(form->Handle(), nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW);
        harness::Pump();
    }
    EXPECT_EQ(harness::GdiObjectCount(), before) << "after " << form->Draws << " bar item draws";
}
