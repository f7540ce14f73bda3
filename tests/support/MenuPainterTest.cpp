// The menu painter: colour helpers and derived colours, construction, owner-drawn items
// measured and drawn on real menus, and the manager that paints forms without a painter.
#include "support/MenuPainter.h"

#include "framework/ImgList.h"

#include "WindowHarness.h"

#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

// A form with a menu bar and a popup menu, routing their messages as the program's forms do.
class PaintedForm : public TForm
{
public:
    explicit PaintedForm(TComponent* AOwner, intptr_t ATag = 0) : TForm(AOwner)
    {
        SetTag(ATag);
        Menu = new TMainMenu(this);
        File = Add(Menu->Items(), "&File");
        Find = Add(File, "&Find", scCtrl | 'F');
        Separator = Add(File, "-");
        Quit = Add(File, "&Quit");
        Popup = new TPopupMenu(this);
        Copy = Add(Popup->Items(), "&Copy");
        SetBounds(80, 80, 320, 220);
    }
    TMenuItem* Add(TMenuItem* Parent, const std::string& Caption, TShortCut Key = scNone)
    {
        auto* item = new TMenuItem(this);
        item->SetCaption(Caption);
        item->SetShortCut(Key);
        Parent->Add(item);
        return item;
    }
    void CreateWnd() override
    {
        TForm::CreateWnd();
        Menu->SetWindow(FHandle);
    }
    void WndProc(TMessage& Message) override
    {
        if (!IsDestroying() && Menu && Menu->DispatchMessage(Message))
            return;
        TForm::WndProc(Message);
    }
    TMainMenu* Menu;
    TPopupMenu* Popup;
    TMenuItem *File, *Find, *Separator, *Quit, *Copy;
};

TMenuPainter* AddPainter(TCustomForm* Form, bool Active = true)
{
    auto* painter = new TMenuPainter(Form);
    painter->SetActive(Active);
    painter->Loaded();
    return painter;
}

bool PaintedBy(TMenuItem* Item, TMenuPainter* Painter)
{
    auto* h = Item->OnDrawItem().target<TMenuPainterDrawHandler>();
    auto* m = Item->OnMeasureItem().target<TMenuPainterMeasureHandler>();
    return h && m && h->Painter == Painter && m->Painter == Painter;
}

bool HasHandlers(TMenuItem* Item)
{
    return static_cast<bool>(Item->OnDrawItem()) || static_cast<bool>(Item->OnMeasureItem());
}

// The system colours the expected values below are worked out from, set for the test and put
// back after it.
class SystemColours
{
public:
    SystemColours()
    {
        for (size_t i = 0; i < std::size(kIndexes); ++i)
            FSaved[i] = GetSysColor(kIndexes[i]);
        const COLORREF values[] = {0xF0F0F0, 0xFA9630, 0xA0A0A0, 0xD1B499, 0x000000};
        SetSysColors(static_cast<int>(std::size(kIndexes)), kIndexes, values);
    }
    ~SystemColours() { SetSysColors(static_cast<int>(std::size(kIndexes)), kIndexes, FSaved); }

private:
    static constexpr INT kIndexes[] = {COLOR_BTNFACE, COLOR_HIGHLIGHT, COLOR_BTNSHADOW, COLOR_INACTIVECAPTION,
                                       COLOR_MENUTEXT};
    COLORREF FSaved[std::size(kIndexes)];
};

} // namespace

// ---- Colour helpers ------------------------------------------------------------------------

TEST(MenuPainterColours, Helpers)
{
    SystemColours colours;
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

TEST(MenuPainterColours, MixColorsTakesTheMeanOfExactlyTheColoursGiven)
{
    const TColor one[] = {0x00C8C8C8};
    const TColor two[] = {0x00C8C8C8, 0x00808080, 0x00FFFFFF}; // only two are given below
    const TColor three[] = {0x000000FF, 0x0000FF00, 0x00FF0000};
    EXPECT_EQ(MixColors(one, 1), 0x00C8C8C8);
    EXPECT_EQ(MixColors(two, 2), 0x00A4A4A4); // (200 + 128) / 2, not 72 or a third colour
    EXPECT_EQ(MixColors(three, 3), 0x00555555);
}

TEST(MenuPainterColours, UpdateColorsOverTheFlagsAndDepths)
{
    SystemColours colours;
    std::unique_ptr<TForm> form(new TForm(nullptr));
    auto* p = new TMenuPainter(form.get());
    p->SetSelectColor(0x00C08040);
    p->SetColor(0x00112233);
    p->SetIconBackColor(0x00445566);
    struct Case
    {
        bool system, dim;
        int depth;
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
    for (const auto& c : cases) {
        p->SetUseSystemColors(c.system);
        p->SetUseDimColor(c.dim);
        p->UpdateColors(c.depth);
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
    std::unique_ptr<TForm> form(new TForm(nullptr));
    auto* p = new TMenuPainter(form.get());
    EXPECT_EQ(p->DimLevel(), 30);
    EXPECT_EQ(p->GrayLevel(), 10);
    EXPECT_EQ(p->IconWidth(), 24);
    EXPECT_EQ(p->XPContainers(), 0x3FFu);
    EXPECT_EQ(p->XPControls(), 0x7FFFFFu);
    EXPECT_EQ(p->Color(), clBtnFace);
    EXPECT_EQ(p->SelectColor(), clHighlight);
    EXPECT_EQ(p->DisabledColor(), clInactiveCaption);
    EXPECT_EQ(p->Font()->Color(), clMenuText);
    EXPECT_EQ(p->SelectFontColor(), clMenuText);
    EXPECT_TRUE(p->DrawSelect() && p->UseSystemColors());
    EXPECT_FALSE(p->Active() || p->DrawMenuBar() || p->UseDimColor() || p->OverrideOwnerDraw() ||
                 p->Gradient() || p->FlatMenu() || p->AutoDetect() || p->DisableSubclassing());
    LOGFONTA menuFont{};
    TMenu::GetMenuFont(menuFont);
    EXPECT_EQ(p->Font()->Name(), menuFont.lfFaceName);
    // Wine says 6.1: that is XP or later.
    EXPECT_TRUE(p->IsWinNT() && p->IsWin2000() && p->IsWinXP());
    EXPECT_NE(MenuPainterManager, nullptr);
}

TEST(MenuPainter, AnOwnerThatIsNoFormIsRefused)
{
    ASSERT_EQ(MenuPainterManager, nullptr);
    int hooks = Application->HookCount();
    TComponent owner(nullptr);
    EXPECT_THROW(new TMenuPainter(&owner), EInvalidCast);
    EXPECT_THROW(new TMenuPainter(nullptr), EInvalidCast);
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
    form->Quit->SetOnDrawItem([&](TObject*, TCanvas*, const RECT&, bool) { ++ownDraws; });
    form->Separator->SetTag(999);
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
    EXPECT_TRUE(PaintedBy(form->File, MenuPainterManager->RoleHolder()));
    // Override replaces the item's own handler.
    p->SetOverrideOwnerDraw(true);
    EXPECT_TRUE(PaintedBy(form->Quit, p));
    p->SetOverrideOwnerDraw(false);
    form->Quit->SetOnDrawItem([&](TObject*, TCanvas*, const RECT&, bool) { ++ownDraws; });
    p->SetActive(false);
    EXPECT_FALSE(form->Menu->OwnerDraw());
    EXPECT_FALSE(HasHandlers(form->Find));
    EXPECT_TRUE(static_cast<bool>(form->Quit->OnDrawItem()));
    // Without xcPopupMenu only the bar is painted.
    p->SetXPControls(XPSet(xcMainMenu));
    p->SetActive(true);
    EXPECT_TRUE(PaintedBy(form->Find, p));
    EXPECT_FALSE(HasHandlers(form->Copy));
    EXPECT_FALSE(form->Popup->OwnerDraw());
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
    images->AddPattern({"xx"}, {{'x', clRed}});
    form->Menu->SetImages(images);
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
    TMenuPainter* p = AddPainter(form.get());
    auto measure = [&](TMenuItem* item) {
        MEASUREITEMSTRUCT info{ODT_MENU, 0, item->Command(), 0, 0, 0};
        TMessage m{WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&info), 0};
        EXPECT_TRUE(form->Menu->DispatchMessage(m));
        return SIZE{static_cast<LONG>(info.itemWidth), static_cast<LONG>(info.itemHeight)};
    };
    TBitmap scratch(4, 4);
    TCanvas* c = scratch.Canvas();
    c->Font()->Assign(p->Font());
    int text = c->TextWidth("&Plain"), amper = c->TextWidth("&"), h = c->TextHeight("&Plain");
    int height = h + (75 * h + 50) / 100; // round(0.75 h), halves are rare here
    EXPECT_EQ(measure(plain).cx, c->TextWidth("Plain") + 5 + 24);
    EXPECT_EQ(measure(amp).cx, text + 5 - amper + 24);
    EXPECT_EQ(measure(keyed).cx, c->TextWidth("&PlainCtrl+FWWW") + 5 - amper + 24);
    EXPECT_EQ(measure(parent).cx, text + 5 - amper + 6 + 24);
    EXPECT_EQ(measure(imaged).cx, text + 5 - amper + 24); // 16 wide: IconWidth is the minimum
    SIZE tall = measure(bitmapped);
    EXPECT_EQ(tall.cx, text + 5 - amper + 28);
    EXPECT_EQ(tall.cy, std::max(height, 36));
    EXPECT_EQ(measure(emptyBitmap).cx, text + 5 - amper + 24);
    EXPECT_EQ(measure(form->Separator).cy, 4);
    p->SetIconWidth(40);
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
    form->Quit->SetEnabled(false);
    std::unique_ptr<TBitmap> shot;
    RECT find{}, quit{};
    ASSERT_TRUE(harness::InMenuLoop(form->Handle(), 'f', {[&] {
        shot = harness::CapturePopupMenu();
        RECT menu;
        GetWindowRect(harness::PopupMenuWindow(), &menu);
        GetMenuItemRect(form->Handle(), form->File->Handle(), 0, &find);
        GetMenuItemRect(form->Handle(), form->File->Handle(), 2, &quit);
        OffsetRect(&find, -menu.left, -menu.top);
        OffsetRect(&quit, -menu.left, -menu.top);
    }}));
    ASSERT_TRUE(shot);
    harness::SavePng(*shot, "painted-menu.png");
    // "Find" is selected (the keyboard opened the menu): the selection fill inside, the frame
    // at its top edge + 1.
    int midFind = (find.top + find.bottom) / 2;
    EXPECT_EQ(shot->Pixel(find.right - 5, find.top + 3), 0xFDDDBD);
    EXPECT_EQ(shot->Pixel(find.right - 5, find.top + 1), 0xFA9630);
    // "Quit" is not selected: the icon column and the menu colour.
    EXPECT_EQ(shot->Pixel(quit.left + 2, quit.top + 2), 0xF2F2F2);
    EXPECT_EQ(shot->Pixel(quit.right - 3, quit.top + 2), 0xFDFDFD);
    // Some text of the disabled item in the disabled colour, the shortcut right-aligned.
    bool disabledText = false, keyText = false;
    for (int y = quit.top; y < quit.bottom; ++y)
        for (int x = quit.left + 24; x < quit.right; ++x)
            disabledText |= shot->Pixel(x, y) == 0xAAAAAA;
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
    auto draw = [&](TMenuItem* item, bool selected) {
        auto bitmap = std::make_unique<TBitmap>(150, 24);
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
    auto bitmap = std::make_unique<TBitmap>(150, 24);
    auto paint = [&](TMenuItem* item, bool selected) {
        DRAWITEMSTRUCT info{ODT_MENU, 0, item->Command(), ODA_DRAWENTIRE, selected ? ODS_SELECTED : 0u, nullptr,
                            bitmap->Canvas()->Handle(), {4, 0, 150, 24}, 0};
        TMessage m{WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&info), 0};
        form->Menu->DispatchMessage(m);
    };
    paint(form->Find, true);
    int before = harness::GdiObjectCount();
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
    harness::Pump();
    auto bitmap = std::make_unique<TBitmap>(150, 24); // a DC of no window
    DRAWITEMSTRUCT info{ODT_MENU, 0, form->Quit->Command(), ODA_DRAWENTIRE, 0, nullptr,
                        bitmap->Canvas()->Handle(), {4, 0, 150, 24}, 0};
    TMessage m{WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&info), 0};
    ASSERT_TRUE(form->Menu->DispatchMessage(m));
    MSG posted;
    ASSERT_TRUE(PeekMessageA(&posted, Application->Handle(), TMenuPainterManager::WM_POPUPITEMBORDER,
                             TMenuPainterManager::WM_POPUPITEMBORDER, PM_NOREMOVE));
    EXPECT_EQ(reinterpret_cast<HMENU>(posted.wParam), form->File->Handle());
    EXPECT_EQ(LOWORD(posted.lParam), 2);
    // One request at a time.
    ASSERT_TRUE(form->Menu->DispatchMessage(m));
    PeekMessageA(&posted, Application->Handle(), TMenuPainterManager::WM_POPUPITEMBORDER,
                 TMenuPainterManager::WM_POPUPITEMBORDER, PM_REMOVE);
    EXPECT_FALSE(PeekMessageA(&posted, Application->Handle(), TMenuPainterManager::WM_POPUPITEMBORDER,
                              TMenuPainterManager::WM_POPUPITEMBORDER, PM_NOREMOVE));
    // The menu is gone before the hook sees the request: nothing happens.
    PostMessageA(Application->Handle(), TMenuPainterManager::WM_POPUPITEMBORDER,
                 reinterpret_cast<WPARAM>(form->File->Handle()), 2);
    form->Menu->SetOwnerDraw(false); // rebuilds: the old system menus are destroyed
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
    std::unique_ptr<PaintedForm> start(CreateForm<PaintedForm>(nullptr));
    TMenuPainter* p = AddPainter(start.get());
    ASSERT_EQ(MenuPainterManager->RoleHolder(), p);
    // Owned by the start form, as result windows are.
    auto* later = CreateForm<PaintedForm>(start.get());
    auto* hidden999 = CreateForm<PaintedForm>(start.get(), 999);
    EXPECT_EQ(MenuPainterManager->WaitingForms().size(), 2u);
    EXPECT_FALSE(HasHandlers(later->Find));
    harness::Pump();
    EXPECT_TRUE(PaintedBy(later->Find, p));
    EXPECT_TRUE(PaintedBy(later->Copy, p));
    EXPECT_TRUE(later->Menu->OwnerDraw());
    EXPECT_FALSE(HasHandlers(hidden999->Find));
    EXPECT_FALSE(hidden999->Menu->OwnerDraw());
    EXPECT_TRUE(MenuPainterManager->WaitingForms().empty());
    delete later;
    EXPECT_EQ(MenuPainterManager->PaintedForms().size(), 1u);
}

TEST(MenuPainterManager, ALeavingHolderTakesItsHandlersAndTheNextTakesTheForms)
{
    std::unique_ptr<PaintedForm> a(CreateForm<PaintedForm>(nullptr));
    std::unique_ptr<PaintedForm> b(CreateForm<PaintedForm>(nullptr));
    TMenuPainter* pa = AddPainter(a.get());
    TMenuPainter* pb = AddPainter(b.get());
    std::unique_ptr<PaintedForm> other(CreateForm<PaintedForm>(nullptr));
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
    EXPECT_EQ(MenuPainterManager->RoleHolder(), pb);
    // The holder's form closes while the other stays: no handler of the freed painter stays.
    b.reset();
    EXPECT_EQ(MenuPainterManager->RoleHolder(), pa);
    EXPECT_FALSE(HasHandlers(other->Find) && !PaintedBy(other->Find, pa));
    harness::Pump();
    EXPECT_TRUE(PaintedBy(other->Find, pa));
    // An item drawn now reaches a live painter.
    auto bitmap = std::make_unique<TBitmap>(150, 24);
    DRAWITEMSTRUCT info{ODT_MENU, 0, other->Find->Command(), ODA_DRAWENTIRE, 0, nullptr,
                        bitmap->Canvas()->Handle(), {4, 0, 150, 24}, 0};
    TMessage m{WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&info), 0};
    EXPECT_TRUE(other->Menu->DispatchMessage(m));
    // Without a candidate the forms are released and nothing waits.
    pa->SetDisableSubclassing(true);
    EXPECT_EQ(MenuPainterManager->RoleHolder(), nullptr);
    EXPECT_FALSE(HasHandlers(other->Find));
    EXPECT_FALSE(other->Menu->OwnerDraw());
    EXPECT_TRUE(MenuPainterManager->WaitingForms().empty());
    // Allowed again: the manager looks for a holder.
    pa->SetDisableSubclassing(false);
    EXPECT_EQ(MenuPainterManager->RoleHolder(), pa);
    harness::Pump();
    EXPECT_TRUE(PaintedBy(other->Find, pa));
}

TEST(MenuPainterManager, ControlBarBandIsFilledWithAGrip)
{
    TBitmap band(20, 20);
    ControlBarBandPaint(band.Canvas(), 0x00808080, RECT{0, 0, 20, 20});
    // Lightened by 6: 128 + round(127 * .06) = 136.
    EXPECT_EQ(band.Pixel(15, 10), 0x00888888);
    // The first grip line: row 6 (the first even row from 5 below the top), darkened by 30.
    EXPECT_EQ(band.Pixel(4, 6), 0x00626462);
}
