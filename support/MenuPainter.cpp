/*
 * Gives a form's menus and many of its standard controls a flat look. Menu items get handler
 * objects that lead back to a painter, which measures them, draws them in an off-screen bitmap and
 * copies the result to the menu's canvas. Controls get a subclass component owned by the painter;
 * it lets the saved window procedure run first and then draws over the result. One shared manager
 * keeps the painters and gives one of them the role of painting forms without a painter and the
 * borders of popup windows. Setters mostly mark the derived colours stale, and the next drawing
 * rebuilds them for its device.
 */
#include "support/MenuPainter.h"

#include "framework/ComCtrls.h"
#include "framework/ExtCtrls.h"
#include "framework/ImgList.h"
#include "framework/StdCtrls.h"

#include <algorithm>

// Null until the first painter is constructed, and null again once a painter being destroyed
// leaves the manager empty. Code that can run outside that span tests it before use.
TMenuPainterManager* MenuPainterManager = nullptr;

// ---- Colour helpers ----------------------------------------------------------------------

namespace {

// The three channel readers expect a resolved colour, red in the lowest byte: $00804020 gives 32
// for red, 64 for green and 128 for blue. A system colour constant has to go through ColorToRGB
// first, as its bits are not channels.
int R(TColor c) { return c & 0xFF; }
int G(TColor c) { return (c >> 8) & 0xFF; }
int B(TColor c) { return (c >> 16) & 0xFF; }
// Nothing is masked here, so each argument must already lie in 0..255; a larger or negative one
// would spill into the neighbouring channels.
TColor Rgb(int r, int g, int b) { return static_cast<TColor>(r | (g << 8) | (b << 16)); }
int Clamp(int v) { return std::clamp(v, 0, 255); }

// Numerator / 100, a half going to the even neighbour.
int RoundPercent(int Numerator)
{
    // The remainder decides: 250 gives q = 2 and r = 50, and as 2 is even it stays 2; 350 gives 3
    // and 50, and the odd 3 becomes 4. Meant for numerators of 0 or more, since a negative
    // remainder passes neither test and such a value is just cut off towards zero.
    int q = Numerator / 100, r = Numerator % 100;
    if (r > 50 || (r == 50 && (q & 1)))
        ++q;
    return q;
}

// Moves x by p percent of its distance to 255. With x = 100 and p = 68 the step is 155 * 68 =
// 10540, rounded to 105, which gives 205. For p in 0..100 the result stays within x..255 and needs
// no clamp.
int LightenChannel(int x, int p) { return x + RoundPercent((255 - x) * p); }

// A bar item is a direct child of the root item of a main menu; items deeper in the same menu
// count as popup items. For an item without a menu the cast yields null and ends the test before
// Items() is reached.
bool IsBarItem(TMenuItem* Item)
{
    TMenu* menu = Item->Menu();
    return dynamic_cast<TMainMenu*>(menu) && Item->Parent() == menu->Items();
}

// Bits per pixel times planes, for the constructor, where there is no canvas to ask yet. Later
// rebuilds of the colours take the depth from the device context being drawn on.
int ScreenDepth()
{
    HDC dc = GetDC(nullptr);
    int bits = GetDeviceCaps(dc, BITSPIXEL) * GetDeviceCaps(dc, PLANES);
    ReleaseDC(nullptr, dc);
    return bits;
}

} // namespace

// Amount is a plain step, not a percentage, and green loses 2 less than the others: a gray of 192
// darkened by 60 gives 132, 134, 132. The clamp is needed because Rgb does not mask, and a dark
// colour would otherwise go below zero.
TColor DarkenColor(TColor Color, int Amount)
{
    TColor c = ColorToRGB(Color);
    return Rgb(Clamp(R(c) - Amount), Clamp(G(c) - Amount + 2), Clamp(B(c) - Amount));
}

// Only the upper end of Percent is limited, so callers pass 0 or more. 0 returns the resolved
// colour unchanged and 100 or above gives white.
TColor LightenColor(TColor Color, int Percent)
{
    TColor c = ColorToRGB(Color);
    int p = std::min(Percent, 100);
    return Rgb(LightenChannel(R(c), p), LightenChannel(G(c), p), LightenChannel(B(c), p));
}

// The mean of the three channels plus Amount, capped at 240 so that the result stays short of
// white. For 255, 255, 0 and an Amount of 30 the mean is 170 and the gray 200.
TColor GrayColor(TColor Color, int Amount)
{
    TColor c = ColorToRGB(Color);
    int g = std::min((R(c) + G(c) + B(c)) / 3 + Amount, 240);
    return Rgb(g, g, g);
}

// Channel by channel average, fractions dropped: 255 and 192 give 223. The early return also keeps
// a Count of 0 away from the divisions.
TColor MixColors(const TColor* Colors, int Count)
{
    if (!Colors || Count <= 0)
        return clBlack;
    int r = 0, g = 0, b = 0;
    for (int i = 0; i < Count; ++i) {
        TColor c = ColorToRGB(Colors[i]);
        r += R(c);
        g += G(c);
        b += B(c);
    }
    return Rgb(r / Count, g / Count, b / Count);
}

// A light background keeps the font colour, a dark one gets a very light tint of itself. For a
// background of 0, 0, 128 the red-blue mean is 64 and green is 0, so the text becomes 230, 230,
// 242.
TColor SelectedTextColor(TColor Background, TColor FontColor)
{
    TColor c = ColorToRGB(Background);
    if ((R(c) + B(c)) / 2 > 150 || G(c) > 200)
        return ColorToRGB(FontColor);
    return LightenColor(c, 90);
}

// ---- Handlers ----------------------------------------------------------------------------

void TMenuPainterMeasureHandler::operator()(TObject* Sender, TCanvas* ACanvas, int& Width, int& Height) const
{
    Painter->MenuMeasureItem(Sender, ACanvas, Width, Height);
}

// Both handlers reach the painter through a pointer that does not own it. They therefore have to
// leave the menu items before the painter is freed, which its destructor and the manager's
// hand-over take care of.
void TMenuPainterDrawHandler::operator()(TObject* Sender, TCanvas* ACanvas, const RECT& ARect, bool Selected) const
{
    Painter->MenuDrawItem(Sender, ACanvas, ARect, Selected);
}

// ---- TMenuPainter: construction and properties --------------------------------------------

TMenuPainter::TMenuPainter(TComponent* AOwner) : TComponent(AOwner)
{
    // The owner has to be a form, because the painter works on that form's components and redraws
    // its menu bar. The test comes before the font is allocated, so a refused owner leaves nothing
    // behind.
    FForm = dynamic_cast<TCustomForm*>(AOwner);
    if (!FForm)
        throw EInvalidCast("Invalid class typecast");
    FFont = new TFont();
    LOGFONTA font{};
    TMenu::GetMenuFont(font);
    FFont->SetLogFont(font);
    FFont->SetColor(clMenuText);
    FSelectFontColor = FFont->Color();
    // Needs FFont and FSelectFontColor, so it comes after both are set: the derived colours read
    // them.
    UpdateColors(ScreenDepth());
    OSVERSIONINFOA version{};
    // Windows fills the structure only when its size is set beforehand. If the call fails, the
    // version flags keep their initial values.
    version.dwOSVersionInfoSize = sizeof version;
    if (GetVersionExA(&version))
        UseWindowsVersion(version.dwPlatformId, version.dwMajorVersion, version.dwMinorVersion);
    // Made here but not told of this painter yet; Loaded does the registering, and it relies on
    // the manager being there.
    if (!MenuPainterManager)
        MenuPainterManager = new TMenuPainterManager();
}

void TMenuPainter::UseWindowsVersion(DWORD PlatformId, DWORD Major, DWORD Minor)
{
    FIsWinNT = PlatformId == VER_PLATFORM_WIN32_NT;
    // "Or later": an exact test would treat every newer version (Wine says 6.1) as older.
    FIsWin2000 = FIsWinNT && Major >= 5;
    // Minor counts only for major version 5: 5.0 sets the 2000 flag alone, 5.1 sets both, and 6.0
    // sets both through the first half of the test.
    FIsWinXP = FIsWinNT && (Major > 5 || (Major == 5 && Minor >= 1));
}

// The order matters. Destroying() marks the painter, so that the manager no longer takes it for a
// candidate. Then its handlers and subclasses leave its own form, and unregistering hands over or
// ends its work on other forms. The font goes last, because painting uses it. An exception from
// the first pass is swallowed, as it must not leave a destructor.
TMenuPainter::~TMenuPainter()
{
    Destroying();
    try {
        ApplyToComponents(FForm, false);
    } catch (...) {
    }
    if (MenuPainterManager) {
        // Unregistering comes before the test for emptiness: it takes this painter off the list
        // and passes the role on, and the manager may be deleted only after that.
        MenuPainterManager->UnregisterMenuPainter(this);
        if (MenuPainterManager->Empty()) {
            delete MenuPainterManager;
            MenuPainterManager = nullptr;
        }
    }
    delete FFont;
}

// Registration waits until the properties are loaded, because the manager looks at Active and
// DisableSubclassing at once and may give this painter the role, which queues the other forms.
void TMenuPainter::Loaded()
{
    TComponent::Loaded();
    if (MenuPainterManager)
        MenuPainterManager->RegisterMenuPainter(this);
}

// Form notifications go on to the manager, which hears of forms from its own listener on Screen
// too. A form reported twice does no harm: the lists take it once, and removing it again changes
// nothing.
void TMenuPainter::Notification(TComponent* AComponent, TOperation Operation)
{
    TComponent::Notification(AComponent, Operation);
    if (auto* form = dynamic_cast<TCustomForm*>(AComponent))
        if (MenuPainterManager)
            MenuPainterManager->TrackFormNotification(form, Operation);
    // AutoDetect would pass inserted menu items and tool buttons on, for which
    // ApplyToComponent has no rule: nothing to do.
}

// Stores the value and marks the derived colours stale without drawing anything. The caller
// decides whether a redraw is due.
void TMenuPainter::SetColorValue(TColor& Field, TColor Value)
{
    Field = Value;
    FColorsChanged = true;
}

// The tests come before Handle(), so a form that is being destroyed or has no window yet is left
// alone.
void TMenuPainter::RedrawOwnerMenuBar()
{
    if (FForm && !(FForm->ComponentState() & csDestroying) && FForm->HandleAllocated())
        ::DrawMenuBar(FForm->Handle());
}

// The font is copied into the painter's own object, so the caller keeps Value. With null the old
// font stays, yet the colours are still rebuilt and the bar redrawn.
void TMenuPainter::SetFont(TFont* Value)
{
    if (Value)
        FFont->Assign(Value);
    FColorsChanged = true;
    RedrawOwnerMenuBar();
}

void TMenuPainter::SetDrawMenuBar(bool Value)
{
    FDrawMenuBar = Value;
    RedrawOwnerMenuBar();
}

void TMenuPainter::SetMenuBarColor(TColor Value)
{
    SetColorValue(FMenuBarColor, Value);
    RedrawOwnerMenuBar();
}

void TMenuPainter::SetUseSystemColors(bool Value)
{
    FUseSystemColors = Value;
    FColorsChanged = true;
    RedrawOwnerMenuBar();
}

void TMenuPainter::SetUseDimColor(bool Value)
{
    FUseDimColor = Value;
    FColorsChanged = true;
}

// Takes everything off and puts it on again, so that items and controls are judged afresh by the
// current settings. The first pass does not repaint, since the second one will.
void TMenuPainter::Reapply()
{
    ApplyToComponents(FForm, false, false);
    ApplyToComponents(FForm, true, true);
}

// With the override on, the pass replaces handlers that others have set on the items. Those are
// not saved anywhere, so switching the override off again does not bring them back.
void TMenuPainter::SetOverrideOwnerDraw(bool Value)
{
    FOverrideOwnerDraw = Value;
    if (FActive)
        ApplyToComponents(FForm, true, true);
}

// The removing pass must run while the old set is still in force. ApplyToComponent enters a radio
// group only if xccGroupBox is in the set; if that bit were dropped first, the buttons inside
// would be passed over and keep their subclasses.
void TMenuPainter::SetXPContainers(TXPContainers Value)
{
    if (Value == FXPContainers)
        return;
    if (FActive)
        ApplyToComponents(FForm, false, false);
    FXPContainers = Value;
    if (FActive)
        ApplyToComponents(FForm, true, true);
}

// As with the containers, the old set has to steer the removal. Were xcMainMenu dropped first, a
// main menu would no longer count as selected and its items would keep their handlers.
void TMenuPainter::SetXPControls(TXPControls Value)
{
    if (Value == FXPControls)
        return;
    if (FActive)
        ApplyToComponents(FForm, false, false);
    FXPControls = Value;
    if (FActive)
        ApplyToComponents(FForm, true, true);
}

// Drawing, measuring and the choice of a role holder all look at FActive, so it changes before
// anything is applied or handed over.
void TMenuPainter::SetActive(bool Value)
{
    if (Value == FActive)
        return;
    FActive = Value;
    ApplyToComponents(FForm, Value, true);
    RedrawOwnerMenuBar();
    // Only an active painter holds the role of painting other forms.
    if (MenuPainterManager) {
        // The role passes on before the remaining subclasses are ended. That way
        // HandOverSubclassing can still move those on other forms to the next holder, and
        // EndSubClasses finds just the ones that stayed with this painter.
        if (!Value && MenuPainterManager->RoleHolder() == this)
            MenuPainterManager->HandOverSubclassing(this);
        else if (Value)
            MenuPainterManager->CandidateChanged(this);
    }
    // Every control this painter still paints (hidden ones, other forms') gets its own
    // procedure back now, not at its next message.
    if (!Value)
        EndSubClasses([](TControlSubClass*) { return true; });
}

// Concerns the role of painting other forms; the painter's own form is not touched. A holder gives
// the role up, and when nobody holds it this painter applies, with CandidateChanged refusing it if
// it has just been disabled. While another painter holds the role nothing changes.
void TMenuPainter::SetDisableSubclassing(bool Value)
{
    if (Value == FDisableSubclassing)
        return;
    FDisableSubclassing = Value;
    if (!MenuPainterManager)
        return;
    if (MenuPainterManager->RoleHolder() == this)
        MenuPainterManager->HandOverSubclassing(this);
    else if (!MenuPainterManager->RoleHolder())
        MenuPainterManager->CandidateChanged(this);
}

// Rebuilds the whole of FColors in two layers: first from the painter's own colour properties,
// then, with FUseSystemColors, most entries again from the system colours. Depths above 15 bits
// get blended shades, lower ones plain colours. The shadows and the face percentages come from the
// first layer in both cases.
void TMenuPainter::UpdateColors(int BitsPerPixel)
{
    FTrueColor = BitsPerPixel > 15;
    TMenuPainterColors& c = FColors;
    c.Menu = ColorToRGB(FColor);
    c.IconBack = ColorToRGB(FIconBackColor);
    c.FacePercent1 = 16;
    c.FacePercent2 = 40;
    if (FTrueColor) {
        if (FUseDimColor) {
            // Strengths of the tint: a channel of 0 in FSelectColor becomes 173 at 68 percent,
            // while a channel of 255 stays. A selected checked item is lighter than a plain
            // selection, an unselected checked one darker.
            c.SelectFill = LightenColor(FSelectColor, 68);
            c.CheckedSelectFill = LightenColor(FSelectColor, 80);
            c.CheckedFill = LightenColor(FSelectColor, 50);
        } else {
            c.SelectFill = c.CheckedSelectFill = c.CheckedFill = ColorToRGB(FSelectColor);
        }
        c.Shadow1 = DarkenColor(clBtnFace, 90);
        c.Shadow2 = DarkenColor(clBtnFace, 76);
    } else {
        c.SelectFill = ColorToRGB(FSelectColor);
        c.CheckedSelectFill = clWhite;
        c.CheckedFill = clSilver;
        c.Shadow1 = c.Shadow2 = ColorToRGB(clBtnShadow);
    }
    c.SelectBorder = ColorToRGB(FSelectBorderColor);
    c.SelectFont = ColorToRGB(FSelectFontColor);
    c.MenuBar = ColorToRGB(FMenuBarColor);
    c.Disabled = ColorToRGB(FDisabledColor);
    c.CheckedBorder = ColorToRGB(FCheckedColor);
    c.Separator = ColorToRGB(FSeparatorColor);
    if (FUseSystemColors) {
        // In the system scheme selected text takes the painter's font colour, and FSelectFontColor
        // has no effect.
        c.SelectFont = ColorToRGB(FFont->Color());
        if (FTrueColor) {
            c.Menu = LightenColor(clBtnFace, 86);
            c.IconBack = LightenColor(clBtnFace, 16);
            c.SelectFill = LightenColor(clHighlight, 68);
            c.SelectBorder = ColorToRGB(clHighlight);
            c.MenuBar = ColorToRGB(clBtnFace);
            c.Disabled = LightenColor(clBtnShadow, 10);
            c.Separator = LightenColor(clBtnShadow, 25);
            c.CheckedBorder = ColorToRGB(clHighlight);
            c.CheckedSelectFill = LightenColor(clHighlight, 80);
            c.CheckedFill = LightenColor(clHighlight, 50);
        } else {
            c.Menu = clWhite;
            c.IconBack = ColorToRGB(clBtnFace);
            c.SelectFill = clWhite;
            c.SelectBorder = ColorToRGB(clHighlight);
            c.MenuBar = ColorToRGB(clBtnFace);
            c.Disabled = ColorToRGB(clBtnShadow);
            c.CheckedBorder = ColorToRGB(clHighlight);
            c.Separator = ColorToRGB(clBtnShadow);
            c.CheckedSelectFill = c.CheckedFill = clWhite;
        }
    }
    // Cleared last, so that drawing skips the rebuild until a setter marks the colours stale
    // again.
    FColorsChanged = false;
}

// ---- Applying ----------------------------------------------------------------------------

void TMenuPainter::ApplyToComponents(TComponent* Container, bool On, bool Repaint)
{
    // Walks the components Container owns, not its child controls; nested containers are entered
    // from ApplyToComponent. Subclasses made or deleted on the way belong to the painter, not to
    // Container.
    if (!Container)
        return;
    for (int i = 0; i < Container->ComponentCount(); ++i)
        ApplyToComponent(Container->Components(i), On, Repaint);
}

// Puts this painter on one component or takes it off again; Component must not be null. A Tag of
// 999 keeps a main menu, a menu item or a control out. Both directions read FXPControls and
// FXPContainers, so removal has to run with the same sets as the application before it.
void TMenuPainter::ApplyToComponent(TComponent* Component, bool On, bool Repaint)
{
    // Step 1: menus.
    auto* menu = dynamic_cast<TMenu*>(Component);
    bool mainMenu = dynamic_cast<TMainMenu*>(Component) && (FXPControls & XPSet(xcMainMenu)) && Component->Tag() != 999;
    bool popupMenu = dynamic_cast<TPopupMenu*>(Component) && (FXPControls & XPSet(xcPopupMenu));
    if (menu && (mainMenu || popupMenu)) {
        // Goes down the item tree; a std::function, so that the lambda can call itself. An item
        // tagged 999 is skipped together with its submenu, because the continue comes before the
        // recursive call.
        std::function<void(TMenuItem*)> apply = [&](TMenuItem* parent) {
            for (int i = 0; i < parent->Count(); ++i) {
                TMenuItem* item = parent->Items(i);
                if (item->Tag() == 999)
                    continue;
                if (On) {
                    // Drawing and measuring are decided separately: an item with a foreign draw
                    // handler alone keeps that one but still gets this painter's measuring, unless
                    // the override is on.
                    if (!item->OnDrawItem() || FOverrideOwnerDraw)
                        item->SetOnDrawItem(TMenuPainterDrawHandler{this});
                    if (!item->OnMeasureItem() || FOverrideOwnerDraw)
                        item->SetOnMeasureItem(TMenuPainterMeasureHandler{this});
                } else {
                    // Only this painter's own handlers leave.
                    if (auto* h = item->OnDrawItem().target<TMenuPainterDrawHandler>(); h && h->Painter == this)
                        item->SetOnDrawItem(nullptr);
                    if (auto* h = item->OnMeasureItem().target<TMenuPainterMeasureHandler>(); h && h->Painter == this)
                        item->SetOnMeasureItem(nullptr);
                }
                apply(item);
            }
        };
        apply(menu->Items());
        // A menu of a form that is going away is neither rebuilt nor drawn again.
        TComponent* owner = menu->Owner();
        bool ownerGoing = (menu->ComponentState() & csDestroying) || (owner && (owner->ComponentState() & csDestroying));
        if (!ownerGoing)
            menu->SetOwnerDraw(On); // rebuilds the system menu, and redraws a menu bar
        return;
    }
    // Step 2: controls of the selected kinds on selected containers get a subclass; "off"
    // ends this painter's subclass at once.
    if (auto* control = dynamic_cast<TControl*>(Component)) {
        // Removal does not ask SelectsControl again. A control that was moved or tagged after it
        // got its subclass would fail that test and keep the subclass. Deleting null is harmless
        // when there is none.
        TControlSubClass* sub = SubClassOf(control);
        if (!On) {
            delete sub;
        } else if (!sub && SelectsControl(control)) {
            // Not stacked: a control keeps the one subclass it has of this painter.
            sub = new TControlSubClass(this, control);
            if (Repaint)
                control->Invalidate();
        }
    }
    // Step 3: containers whose components are processed the same way.
    bool radioGroup = dynamic_cast<TRadioGroup*>(Component) && (FXPContainers & XPSet(xccGroupBox));
    // The class name must match exactly, while the casts also accept derived classes, which is how
    // each concrete form class gets in. A form reached here is a component of the container being
    // walked, and its own components are handled the same way.
    if (radioGroup || Component->ClassName() == "TDBNavigator" || dynamic_cast<TCustomForm*>(Component))
        ApplyToComponents(Component, On, Repaint);
}

// Both sets have to agree: an edit on a panel needs xcEdit and xccPanel. A Tag of 999 on the
// control or on its direct parent refuses it, and so does a missing parent, since the container
// test and later the painting need one.
bool TMenuPainter::SelectsControl(TControl* Control) const
{
    TWinControl* parent = Control->Parent();
    if (!parent || Control->Tag() == 999 || parent->Tag() == 999)
        return false;
    auto has = [this](TXPControl Kind) { return (FXPControls & XPSet(Kind)) != 0; };
    // Tests by name accept exactly that class, tests by cast also its descendants. A class derived
    // from TEdit is therefore taken under xcEdit, but one derived from TMaskEdit does not count as
    // a TMaskEdit.
    const std::string name = Control->ClassName();
    bool kind = (dynamic_cast<TComboBox*>(Control) && has(xcCombo)) || (dynamic_cast<TEdit*>(Control) && has(xcEdit)) ||
                ((name == "TMaskEdit" || name == "TDBEdit") && has(xcMaskEdit)) ||
                (dynamic_cast<TCheckBox*>(Control) && has(xcCheckBox)) ||
                (dynamic_cast<TRadioButton*>(Control) && has(xcRadioButton)) || (name == "TBitBtn" && has(xcBitBtn)) ||
                ((name == "TButton" || name == "TDBNavigator" || name == "TDBLookupComboBox") && has(xcButton)) ||
                (name == "TUpDown" && has(xcUpDown)) || (dynamic_cast<TPanel*>(Control) && has(xcPanel)) ||
                (dynamic_cast<TGroupBox*>(Control) && has(xcGroupBox));
    if (!kind)
        return false;
    auto in = [this](TXPContainer Kind) { return (FXPContainers & XPSet(Kind)) != 0; };
    const std::string parentName = parent->ClassName();
    return (dynamic_cast<TToolBar*>(parent) && in(xccToolbar)) || (dynamic_cast<TPanel*>(parent) && in(xccPanel)) ||
           (dynamic_cast<TGroupBox*>(parent) && in(xccGroupBox)) || (parentName == "TdxTabSheet" && in(xccTabSheet)) ||
           (parentName == "TDBCtrlPanel" && in(xccFrame)) || (dynamic_cast<TCustomForm*>(parent) && in(xccForm));
}

// The subclasses are components of the painter, so its component list serves as the register and
// is searched from the start. Null means this painter has none on the control; another painter may
// still have one.
TControlSubClass* TMenuPainter::SubClassOf(TControl* Control) const
{
    for (int i = 0; i < ComponentCount(); ++i)
        if (auto* sub = dynamic_cast<TControlSubClass*>(Components(i)); sub && sub->Control() == Control)
            return sub;
    return nullptr;
}

// Collects first and deletes afterwards: a deleted subclass leaves the component list, and the
// indexes of a loop still running over it would shift.
void TMenuPainter::EndSubClasses(const std::function<bool(TControlSubClass*)>& Which)
{
    std::vector<TControlSubClass*> ending;
    for (int i = 0; i < ComponentCount(); ++i)
        if (auto* sub = dynamic_cast<TControlSubClass*>(Components(i)); sub && Which(sub))
            ending.push_back(sub);
    for (TControlSubClass* sub : ending)
        delete sub;
}

// Finds the subclasses by the form their control stands on, not by walking the form's components.
// It thus also reaches controls that the walk in ApplyToComponents does not come to.
void TMenuPainter::RestoreControls(TCustomForm* Form)
{
    EndSubClasses([Form](TControlSubClass* sub) { return sub->Control() && GetParentForm(sub->Control()) == Form; });
}

// ---- Measuring ---------------------------------------------------------------------------

struct TMenuPainter::Glyph
{
    // The pixels lie row by row from the top, so the one at x, y is at y * Width + x.
    int Width = 0, Height = 0;
    std::vector<TColor> Pixels; // clNone where transparent
};

// An image index other than -1 takes precedence over the item's bitmap. If it lies outside the
// list there is no glyph at all, with no fallback to the bitmap. Result is filled only when the
// answer is true.
bool TMenuPainter::ItemGlyph(TMenuItem* Item, Glyph& Result) const
{
    TMenu* menu = Item->Menu();
    TImageList* images = menu ? menu->Images() : nullptr;
    if (images && Item->ImageIndex() != -1) {
        if (Item->ImageIndex() < 0 || Item->ImageIndex() >= images->Count())
            return false;
        Result.Width = images->Width();
        Result.Height = images->Height();
        Result.Pixels.resize(static_cast<size_t>(Result.Width) * Result.Height);
        for (int y = 0; y < Result.Height; ++y)
            for (int x = 0; x < Result.Width; ++x)
                Result.Pixels[static_cast<size_t>(y) * Result.Width + x] = images->Pixel(Item->ImageIndex(), x, y);
        return true;
    }
    // An empty bitmap is no glyph: none of its pixels is read.
    if (!Item->HasBitmap())
        return false;
    TBitmap* bitmap = Item->Bitmap();
    Result.Width = bitmap->Width();
    Result.Height = bitmap->Height();
    // The bottom-left pixel names the transparent colour: in a 16 by 16 bitmap it is the one at 0,
    // 15. Every pixel of that colour becomes clNone, inside the picture as well as at its edge.
    TColor transparent = bitmap->Pixel(0, Result.Height - 1);
    Result.Pixels.resize(static_cast<size_t>(Result.Width) * Result.Height);
    for (int y = 0; y < Result.Height; ++y)
        for (int x = 0; x < Result.Width; ++x) {
            TColor c = bitmap->Pixel(x, y);
            Result.Pixels[static_cast<size_t>(y) * Result.Width + x] = c == transparent ? clNone : c;
        }
    return true;
}

// The room a glyph takes up when the item is measured. In a popup it is at least FIconWidth wide
// even without a glyph, matching the icon column that DrawMenuItem lays out.
SIZE TMenuPainter::ItemImageSize(TMenuItem* Item, bool Popup) const
{
    SIZE size{0, 0};
    TMenu* menu = Item->Menu();
    TImageList* images = menu ? menu->Images() : nullptr;
    if (images && Item->ImageIndex() != -1)
        size = SIZE{images->Width(), images->Height()};
    else if (Item->HasBitmap())
        size = SIZE{Item->Bitmap()->Width(), Item->Bitmap()->Height()};
    if (Popup)
        size.cx = std::max<LONG>(size.cx, FIconWidth);
    return size;
}

// Width and Height come in with a proposal, which is raised where the item needs more; a
// separator's height is the exception and is set outright. When the painter is inactive, or the
// sender is not a menu item, the proposal stays as it is.
void TMenuPainter::MenuMeasureItem(TObject* Sender, TCanvas* ACanvas, int& Width, int& Height)
{
    auto* item = dynamic_cast<TMenuItem*>(Sender);
    if (!FActive || !item || !ACanvas)
        return;
    bool popup = !IsBarItem(item);
    // The shortcut is measured in one string with the caption. The three wide letters stand for
    // the gap between them, as both are later drawn into the same rectangle from opposite sides.
    std::string text = item->Caption();
    if (item->ShortCut() != scNone)
        text += ShortCutToText(item->ShortCut()) + "WWW";
    // Measured with the painter's font on its own bitmap: the same text metrics as on the
    // menu's DC, without a font made per item.
    TCanvas* canvas = Buffer(1, 1);
    canvas->Font()->Assign(FFont);
    int width = canvas->TextWidth(text) + 5;
    // The marker of an access key is not drawn, so its width is taken off, once for the caption.
    if (item->Caption().find('&') != std::string::npos)
        width -= canvas->TextWidth("&");
    if (popup && item->Count() > 0)
        width += 6;
    SIZE glyph = ItemImageSize(item, popup);
    width += glyph.cx;
    Width = std::max(Width, width);
    if (item->Caption() == "-") {
        Height = 4;
        return;
    }
    int textHeight = canvas->TextHeight(text);
    // The text height plus three quarters of it, or the glyph plus 6, whichever is more. A text
    // height of 13 gives 13 + 10 = 23, and a glyph of 16 asks for 22, so the item gets 23.
    int height = std::max<int>(textHeight + RoundPercent(75 * textHeight), glyph.cy + 6);
    Height = std::max(Height, height);
}

// ---- Drawing -----------------------------------------------------------------------------

TCanvas* TMenuPainter::Buffer(int Width, int Height)
{
    // One bitmap serves all measuring and drawing of this painter. It grows in each direction
    // separately: 100 by 20 asked for 60 by 40 becomes 100 by 40. Earlier drawing remains in it,
    // so a user must fill its whole area first.
    if (!FBuffer)
        FBuffer = std::make_unique<TBitmap>(Width, Height);
    // Grown as needed, never shrunk: the items of a menu are drawn on its top-left part.
    else if (Width > FBuffer->Width() || Height > FBuffer->Height())
        FBuffer->SetSize(std::max(Width, FBuffer->Width()), std::max(Height, FBuffer->Height()));
    return FBuffer->Canvas();
}

// Entry point of the draw handlers. It filters out senders that are not menu items and keeps an
// exception in the drawing from passing on into the code that called the handler.
void TMenuPainter::MenuDrawItem(TObject* Sender, TCanvas* ACanvas, const RECT& ARect, bool Selected)
{
    auto* item = dynamic_cast<TMenuItem*>(Sender);
    if (!FActive || !item || !ACanvas)
        return;
    try {
        DrawMenuItem(item, ACanvas, ARect, Selected);
    } catch (...) {
        // A menu that cannot be drawn this time is drawn on its next paint.
    }
}

namespace {

// This and the two helpers below leave the canvas with the brush or pen colour they set, so code
// drawing after them chooses its own again.
void FillRectColor(TCanvas* C, const RECT& R, TColor Color)
{
    C->Brush()->SetColor(Color);
    C->FillRect(R);
}

void FrameRectColor(TCanvas* C, const RECT& R, TColor Color)
{
    C->Brush()->SetColor(Color);
    C->FrameRect(R);
}

// As with GDI's LineTo the end point itself is not drawn: from 0 to 3 covers 0, 1 and 2. Callers
// therefore give an end one pixel beyond the last one wanted.
void Line(TCanvas* C, int X1, int Y1, int X2, int Y2, TColor Color)
{
    C->Pen()->SetColor(Color);
    C->MoveTo(X1, Y1);
    C->LineTo(X2, Y2);
}

} // namespace

// Draws one item in layers: background, selection, check mark, glyph, then text or separator line.
// Later layers rely on the earlier ones lying below them. The finished picture is copied to the
// menu in one step, so the layers are not seen being built up.
void TMenuPainter::DrawMenuItem(TMenuItem* Item, TCanvas* ACanvas, const RECT& ARect, bool Selected)
{
    TMenu* menu = Item->Menu();
    bool bar = IsBarItem(Item);
    bool separator = Item->Caption() == "-";
    bool rtl = menu && menu->RightToLeft();
    bool enabled = Item->Enabled();
    // 1. Off screen: a popup item with 4 pixels more at the left, a bar item one pixel less high.
    RECT target = ARect;
    if (bar)
        target.bottom -= 1;
    else
        target.left -= 4;
    // A popup item at 4, 20, 204, 43 gets a target of 0, 20, 204, 43 and so a buffer area of 204
    // by 23. A bar item at 10, 0, 70, 20 gets 60 by 19. An empty area is left before the buffer is
    // asked for.
    int width = target.right - target.left, height = target.bottom - target.top;
    if (width <= 0 || height <= 0)
        return;
    TCanvas* c = Buffer(width, height);
    // 2. Colours and font.
    if (FColorsChanged)
        UpdateColors(GetDeviceCaps(ACanvas->Handle(), BITSPIXEL) * GetDeviceCaps(ACanvas->Handle(), PLANES));
    c->Font()->Assign(FFont);
    std::string caption = " " + Item->Caption();
    // 3. Glyph.
    Glyph glyph;
    bool hasGlyph = ItemGlyph(Item, glyph);
    // 4. Layout, in the buffer's coordinates.
    int iconWidth = std::max(FIconWidth, hasGlyph ? glyph.Width : 0);
    // The icon column, on the right for right-to-left menus. With a column of 20, a height of 22
    // and no glyph, the check box is the 10 pixel square 5, 6, 15, 16 around its centre; with a
    // glyph it becomes the frame 1, 2, 17, 20 around the picture.
    RECT icon = rtl ? RECT{width - iconWidth, 0, width, height} : RECT{0, 0, iconWidth, height};
    RECT box;
    if (hasGlyph) {
        box = RECT{icon.left + 1, icon.top + 2, icon.right - 3, icon.bottom - 2};
    } else {
        int cx = (icon.left + icon.right) / 2, cy = (icon.top + icon.bottom) / 2;
        box = RECT{cx - 5, cy - 5, cx + 5, cy + 5};
    }
    RECT text{0, 0, width, height};
    int textStart = bar ? 4 : iconWidth;
    // The text keeps at least 4 pixels from a glyph. A glyph of 16 in a column of 20 changes
    // nothing, while one of 24 widens the column to 24 and moves the text to 28.
    textStart = std::max(textStart, (hasGlyph ? glyph.Width : 0) + 4);
    if (rtl)
        text.right = width - textStart;
    else
        text.left = textStart;
    // 5. Background.
    TColor barColor = FDrawMenuBar ? ColorToRGB(FMenuBarColor) : FColors.MenuBar;
    if (bar) {
        FillRectColor(c, RECT{0, 0, width, height}, barColor);
        if (FDrawMenuBar && menu && Item->Parent()->Items(Item->Parent()->Count() - 1) == Item && FForm) {
            // The rest of the bar, right of the last item.
            FillRectColor(ACanvas, RECT{ARect.right, ARect.top, FForm->ClientWidth() + 5, ARect.bottom}, barColor);
        }
    } else {
        FillRectColor(c, RECT{0, 0, width, height}, FColors.Menu);
        if (FGradient && FTrueColor) {
            // The shade runs from the icon colour towards white, 3 percent per column across the
            // icon area and 1 after it. With an FIconWidth of 20, column 25 is at 75 percent and
            // column 46 reaches the limit of 96. Right-to-left menus get the same run mirrored.
            int k = 0;
            for (int x = 0; x < width; ++x) {
                int column = rtl ? width - 1 - x : x;
                Line(c, column, 0, column, height, LightenColor(FColors.IconBack, k));
                k = std::min(k + (x < FIconWidth + 5 ? 3 : 1), 96);
            }
        } else {
            FillRectColor(c, icon, FColors.IconBack);
        }
    }
    // 6. Text colour.
    TColor textColor = enabled ? ColorToRGB(FFont->Color()) : FColors.Disabled;
    // 7. Selection, and hot tracking of the bar.
    if (Selected && FDrawSelect) {
        // On the bar even a disabled item shows its selection; in a popup just an enabled one
        // does.
        if (bar) {
            DrawBarItemSelection(c, RECT{0, 0, width, height}, rtl);
        } else if (enabled) {
            // The bar of colour leaves one row free above and below, and with flat menus also the
            // last column at the right.
            RECT fill{0, 1, width - (FFlatMenu ? 1 : 0), height - 1};
            FillRectColor(c, fill, FColors.SelectFill);
            FrameRectColor(c, fill, FColors.SelectBorder);
        }
    } else if (bar && enabled && FIsWinNT && FForm && FForm->HandleAllocated() && menu) {
        // An unselected bar item is drawn hot while the mouse is over it. GetMenuItemRect and
        // GetCursorPos both answer in screen coordinates, so they can be compared directly,
        // without regard to the buffer's own ones.
        RECT onScreen{};
        POINT cursor{};
        if (GetCursorPos(&cursor) &&
            GetMenuItemRect(FForm->Handle(), Item->ParentHandle(), static_cast<UINT>(Item->SystemPosition()), &onScreen) &&
            PtInRect(&onScreen, cursor)) {
            RECT hot{0, 0, width - 7, height};
            FillRectColor(c, hot, FColors.SelectFill);
            FrameRectColor(c, hot, FColors.SelectBorder);
        }
    }
    // 8. Check marks.
    if (!bar && (Item->Checked() || (Item->RadioItem() && Item->Checked())))
        DrawCheckedItem(c, Item, box, Selected, hasGlyph);
    // 9. Glyph.
    if (hasGlyph) {
        // Centred in the icon column: a glyph of 16 in a column of 20 starts 2 pixels in. One as
        // wide as the column starts at its edge.
        int x = bar ? 2 : icon.left + std::max(0, (iconWidth - glyph.Width) / 2);
        DrawItemGlyph(c, glyph, x, 3, enabled, Selected && FDrawSelect, Item->Checked());
    }
    // 10., 11. Separator or text.
    if (separator) {
        // With the measured height of 4 the line lies in row 2. It begins 7 pixels past the start
        // of the text and so leaves the icon column free.
        int y = height / 2;
        if (rtl)
            Line(c, text.left, y, text.right - 7, y, FColors.Separator);
        else
            Line(c, text.left + 7, y, text.right, y, FColors.Separator);
    } else {
        std::string keys = Item->ShortCut() != scNone ? ShortCutToText(Item->ShortCut()) : std::string();
        c->Font()->SetColor(textColor);
        DrawMenuItemText(Item, c, caption, keys, text, Selected && FDrawSelect, enabled, bar,
                         Item->Default(), rtl);
    }
    // Copied to the widened target, not to ARect, so the extra 4 pixels at the left of a popup
    // item are covered too. The border request comes after it, once the item is on the menu.
    ACanvas->CopyRect(target, c, RECT{0, 0, width, height});
    // 12. Flat popup windows.
    if (FFlatMenu && !bar)
        FlatMenuRequest(Item, ACanvas);
}

// True colour bars read from left to right keep 8 pixels at the right for a shadow; otherwise the
// frame ends 3 pixels short and has none. With a width of 60 the frame covers columns 0 to 51, and
// the shadow columns 52 to 55 each begin one row lower than the one before.
void TMenuPainter::DrawBarItemSelection(TCanvas* C, RECT Rc, bool RightToLeft)
{
    if (FTrueColor && !RightToLeft) {
        RECT fill{Rc.left, Rc.top, Rc.right - 8, Rc.bottom};
        FillRectColor(C, fill, FColors.SelectFill);
        FrameRectColor(C, fill, FColors.SelectBorder);
        TColor barColor = FDrawMenuBar ? ColorToRGB(FMenuBarColor) : FColors.MenuBar;
        FillRectColor(C, RECT{Rc.right - 8, Rc.top, Rc.right, Rc.bottom}, barColor);
        // A shadow: darkest next to the frame, fading out.
        const int shades[] = {100, 60, 30, 10};
        for (int i = 0; i < 4; ++i)
            Line(C, fill.right + i, Rc.top + 2 + i, fill.right + i, Rc.bottom, DarkenColor(barColor, shades[i]));
        return;
    }
    RECT fill{Rc.left, Rc.top, Rc.right - 3, Rc.bottom};
    FillRectColor(C, fill, FColors.SelectFill);
    FrameRectColor(C, fill, FColors.SelectBorder);
}

// Next to a glyph the mark is a filled frame, rounded for radio items, on which DrawItemGlyph then
// places the picture; hence it must run before that. Without a glyph the box holds the mark
// itself, a dot or a tick.
void TMenuPainter::DrawCheckedItem(TCanvas* C, TMenuItem* Item, const RECT& Box, bool Selected, bool HasGlyph)
{
    bool enabled = Item->Enabled();
    TColor frame = enabled ? FColors.CheckedBorder : FColors.Disabled;
    TColor fill = Selected ? FColors.CheckedSelectFill : FColors.CheckedFill;
    TColor mark = enabled ? clBlack : FColors.Disabled;
    C->Pen()->SetColor(frame);
    C->Brush()->SetColor(fill);
    if (Item->RadioItem()) {
        if (HasGlyph) {
            C->RoundRect(Box.left, Box.top, Box.right, Box.bottom, 6, 6);
        } else {
            C->Ellipse(Box.left, Box.top, Box.right, Box.bottom);
            C->Pen()->SetColor(mark);
            C->Brush()->SetColor(mark);
            C->Ellipse(Box.left + 2, Box.top + 2, Box.right - 2, Box.bottom - 2);
        }
        return;
    }
    if (HasGlyph) {
        C->Rectangle(Box.left, Box.top, Box.right, Box.bottom);
        return;
    }
    FillRectColor(C, Box, fill);
    FrameRectColor(C, Box, frame);
    // The tick: five 1-pixel lines.
    int x = Box.left + 2, y = Box.top + 4;
    const POINT from[] = {{x, y}, {x, y + 1}, {x, y + 2}, {x + 2, y + 2}, {x + 2, y + 3}};
    const POINT to[] = {{x + 2, y + 2}, {x + 2, y + 3}, {x + 2, y + 4}, {x + 6, y - 2}, {x + 6, y - 1}};
    for (int i = 0; i < 5; ++i)
        Line(C, from[i].x, from[i].y, to[i].x, to[i].y, mark);
}

// An enabled, selected and unchecked item appears lifted: the first pass lays its outline in a
// darker shade 2 pixels down and right, the second paints the picture 1 pixel up and left. In the
// other states the first pass is left out and the picture stays in place.
void TMenuPainter::DrawItemGlyph(TCanvas* C, const Glyph& G, int X, int Y, bool Enabled, bool Selected, bool Checked)
{
    auto put = [&](int x, int y, TColor color) { C->SetPixel(x, y, color); };
    bool shadow = Enabled && Selected && !Checked;
    TColor shadowColor = DarkenColor(FColors.SelectFill, 50);
    for (int pass = shadow ? 0 : 1; pass < 2; ++pass)
        for (int y = 0; y < G.Height; ++y)
            for (int x = 0; x < G.Width; ++x) {
                TColor p = G.Pixels[static_cast<size_t>(y) * G.Width + x];
                if (p == clNone)
                    continue;
                if (pass == 0) {
                    put(X + x + 2, Y + y + 2, shadowColor);
                    continue;
                }
                // A disabled glyph is turned gray and then lightened by 40 percent. An idle one is
                // dimmed by FDimLevel in true colour, and a selected or checked one keeps its full
                // colours.
                if (!Enabled)
                    p = LightenColor(GrayColor(p, FGrayLevel), 40);
                else if (!Selected && !Checked && FTrueColor)
                    p = LightenColor(p, FDimLevel);
                if (shadow)
                    put(X + x - 1, Y + y - 1, p);
                else
                    put(X + x, Y + y, p);
            }
}

// Serves menu items and, with a null Item, the caption of buttons. The canvas font must already
// carry the normal text colour, since it is read from there. The later tests win: disabled over
// selected, and the colour for a selected bar item in the system scheme over both.
void TMenuPainter::DrawMenuItemText(TMenuItem* Item, TCanvas* C, const std::string& Caption,
                                    const std::string& ShortCutText, RECT Rc, bool Selected, bool Enabled,
                                    bool BarItem, bool DefaultItem, bool RightToLeft)
{
    (void)Item;
    TColor color = C->Font()->Color();
    if (Selected)
        color = FColors.SelectFont;
    if (!Enabled)
        color = FColors.Disabled;
    if (Selected && BarItem && FUseSystemColors)
        color = SelectedTextColor(FColors.IconBack, FFont->Color());
    C->Brush()->SetStyle(bsClear);
    int lineHeight = C->TextHeight("W");
    RECT line = Rc;
    // Centres one line of text: in a height of 23 with lines of 13 it runs from row 5 to row 18.
    line.top = Rc.top + (Rc.bottom - Rc.top - lineHeight) / 2;
    line.bottom = line.top + lineHeight;
    UINT flags = DT_EXPANDTABS | DT_SINGLELINE | (RightToLeft ? DT_RIGHT | DT_RTLREADING : DT_LEFT);
    if (DefaultItem && Enabled) {
        // A halo: the text four times around its place, darker than what lies below.
        const POINT offsets[] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
        const int amounts[] = {30, 30, 40, 60};
        // Takes the shade for the halo from a pixel already on the canvas, so the background and
        // any selection must have been drawn before the text.
        TColor below = C->Pixel(Rc.left + 1, Rc.bottom - 2);
        for (int i = 0; i < 4; ++i) {
            RECT r = line;
            OffsetRect(&r, offsets[i].x, offsets[i].y);
            C->Font()->SetColor(DarkenColor(below, amounts[i]));
            C->Brush()->SetStyle(bsClear);
            C->DrawTextEx(Caption, r, flags);
        }
    }
    C->Font()->SetColor(color);
    C->Brush()->SetStyle(bsClear);
    C->DrawTextEx(Caption, line, flags);
    if (!ShortCutText.empty()) {
        // The shortcut goes into the same line as the caption, aligned to the far side and 10
        // pixels in from it. It is the extra width added in MenuMeasureItem that keeps the two
        // apart.
        RECT keys = line;
        std::string text = ShortCutText + " ";
        if (RightToLeft) {
            keys.left += 10;
            C->DrawTextEx(text, keys, DT_SINGLELINE | DT_LEFT);
        } else {
            keys.right -= 10;
            C->DrawTextEx(text, keys, DT_SINGLELINE | DT_RIGHT);
        }
    }
}

// Asks for the border with a posted message instead of drawing it here, so that it comes after the
// item painting under way and lies on top of it.
void TMenuPainter::FlatMenuRequest(TMenuItem* Item, TCanvas* ACanvas)
{
    if (!Application)
        return;
    HWND app = Application->Handle();
    bool rtl = Item->Menu() && Item->Menu()->RightToLeft();
    MSG pending;
    // Many items are drawn in a row, and one request waiting in the queue is enough for them.
    // PeekMessage takes the two messages as lowest and highest value, so WM_POPUPITEMBORDER must
    // not be greater than WM_POPUPBORDER.
    if (PeekMessageA(&pending, app, TMenuPainterManager::WM_POPUPITEMBORDER, TMenuPainterManager::WM_POPUPBORDER, PM_NOREMOVE))
        return;
    HWND wnd = WindowFromDC(ACanvas->Handle());
    // If the item is painted straight on a popup window, that window is sent; the form's own
    // window is not a popup and is left out. A memory DC belongs to no window, so then the menu
    // handle and the item's position are sent, with the reading direction in the high word.
    if (wnd && (!FForm || !FForm->HandleAllocated() || wnd != FForm->Handle())) {
        PostMessageA(app, TMenuPainterManager::WM_POPUPBORDER, reinterpret_cast<WPARAM>(wnd), rtl);
    } else if (!wnd && Item->ParentHandle()) {
        // The menu and the item's place, never the item: an OnClick may free its menu first.
        PostMessageA(app, TMenuPainterManager::WM_POPUPITEMBORDER, reinterpret_cast<WPARAM>(Item->ParentHandle()),
                     MAKELPARAM(Item->SystemPosition(), rtl ? 1 : 0));
    }
}

// ---- Popup windows ------------------------------------------------------------------------

namespace {

// A window carrying this property has its procedure replaced. It prevents a second replacement and
// lets a closing popup recognise others of its kind.
constexpr const char* kSubclassedProp = "MenuPainterPopup";

// Stands in for the procedure of a popup menu window while it is open. The previous procedure is
// kept in the window's user data; as long as that is empty, the default procedure answers.
LRESULT CALLBACK PopupWindowProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam)
{
    auto old = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(Wnd, GWLP_USERDATA));
    if (!old)
        return DefWindowProcA(Wnd, Msg, WParam, LParam);
    // Claims the background as erased, so that nothing is wiped before the items paint themselves.
    if (Msg == WM_ERASEBKGND)
        return 1;
    // When the popup is hidden or closed, its region, procedure, user data and property are all
    // taken back before the old procedure sees the message. The old procedure was read at the top
    // because the user data is cleared here, and the rectangle is fetched before the call that may
    // destroy the window.
    if ((Msg == WM_SHOWWINDOW && !WParam) || Msg == WM_CLOSE || Msg == WM_DESTROY) {
        SetWindowRgn(Wnd, nullptr, FALSE);
        SetWindowLongPtrA(Wnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(old));
        SetWindowLongPtrA(Wnd, GWLP_USERDATA, 0);
        RemovePropA(Wnd, kSubclassedProp);
        RECT r;
        GetWindowRect(Wnd, &r);
        LRESULT result = CallWindowProcA(old, Wnd, Msg, WParam, LParam);
        // The parent menu under the shadow.
        for (POINT p : {POINT{r.right + 2, r.top}, POINT{r.right + 2, r.bottom}}) {
            HWND under = WindowFromPoint(p);
            if (under && under != Wnd && GetPropA(under, kSubclassedProp))
                InvalidateRect(under, nullptr, TRUE);
        }
        return result;
    }
    return CallWindowProcA(old, Wnd, Msg, WParam, LParam);
}

} // namespace

// Draws in the whole window including its edge, as GetWindowDC allows. FDrawingBorder shuts out a
// nested call, since giving the window a region makes it repaint while this runs. The flag is
// reset on both ways out that follow its setting.
void TMenuPainter::DrawPopupBorder(HWND Wnd, bool RightToLeft)
{
    if (FDrawingBorder || !Wnd || !IsWindow(Wnd))
        return;
    FDrawingBorder = true;
    HDC dc = GetWindowDC(Wnd);
    if (!dc) {
        FDrawingBorder = false;
        return;
    }
    try {
        // Done once per window. A second time the procedure found there would be PopupWindowProc
        // itself, and saving it as the old one would make it call itself without end.
        if (!GetPropA(Wnd, kSubclassedProp)) {
            LONG_PTR old = SetWindowLongPtrA(Wnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(PopupWindowProc));
            SetWindowLongPtrA(Wnd, GWLP_USERDATA, old);
            SetPropA(Wnd, kSubclassedProp, reinterpret_cast<HANDLE>(1));
        }
        RECT window;
        GetWindowRect(Wnd, &window);
        int w = window.right - window.left, h = window.bottom - window.top;
        if (!FIsWinXP) {
            RECT box{};
            HRGN current = CreateRectRgn(0, 0, 0, 0);
            int kind = GetWindowRgn(Wnd, current);
            if (kind != ERROR)
                GetRgnBox(current, &box);
            DeleteObject(current);
            // Before XP the window gets an outline with two notched corners for the shadow: for
            // 100 by 80 it joins 0, 0, 98, 78 and 2, 2, 100, 80. It is set anew just when the
            // window has no region or the present one is off by more than 5 pixels.
            if (kind == ERROR || std::abs((box.right - box.left) - w) > 5 || std::abs((box.bottom - box.top) - h) > 5) {
                HRGN a = CreateRectRgn(0, 0, w - 2, h - 2), b = CreateRectRgn(2, 2, w, h);
                CombineRgn(a, a, b, RGN_OR);
                DeleteObject(b);
                SetWindowRgn(Wnd, a, TRUE); // the window owns the region now
            }
            // From here on w and h mean the menu without its shadow; the strips drawn at w and h
            // further down fill the 2 pixels taken off.
            w -= 2;
            h -= 2;
        }
        TCanvas c;
        c.SetHandle(dc);
        FrameRectColor(&c, RECT{0, 0, w, h}, FColors.Shadow1);
        if (RightToLeft)
            Line(&c, w - 2, 1, w - 2, h - 1, FColors.IconBack);
        else
            FillRectColor(&c, RECT{1, 1, 3, h - 1}, FColors.IconBack);
        // The top rows repeat row 3.
        BitBlt(dc, 1, 1, w - 2, 1, dc, 1, 3, SRCCOPY);
        BitBlt(dc, 1, 2, w - 2, 1, dc, 1, 3, SRCCOPY);
        // From XP on there is no drawn shadow. Instead the two rows above the bottom line repeat
        // row h - 4 and the two columns before the right line take the menu colour, which covers
        // the old edge.
        if (FIsWinXP) {
            BitBlt(dc, 1, h - 2, w - 2, 1, dc, 1, h - 4, SRCCOPY);
            BitBlt(dc, 1, h - 3, w - 2, 1, dc, 1, h - 4, SRCCOPY);
            FillRectColor(&c, RECT{w - 3, 1, w - 1, h - 1}, FColors.Menu);
        } else {
            FillRectColor(&c, RECT{2, h, w + 2, h + 2}, FColors.Shadow2);
            FillRectColor(&c, RECT{w, 2, w + 2, h + 2}, FColors.Shadow2);
        }
        // The DC is only lent to the canvas. It is taken away again before the canvas ends and
        // before ReleaseDC gives it back.
        c.SetHandle(nullptr);
    } catch (...) {
    }
    ReleaseDC(Wnd, dc);
    FDrawingBorder = false;
}

// ---- Manager -----------------------------------------------------------------------------

TMenuPainterManager::TMenuPainterManager()
{
    // Both registrations capture this, so the destructor has to withdraw them. Application and
    // Screen must exist when the first painter is constructed.
    FHook = Application->HookMainWindow([this](TMessage& m) { return ManagerWindowHook(m); });
    FListener = Screen->AddFormListener([this](TCustomForm* Form, TOperation Operation) {
        TrackFormNotification(Form, Operation);
    });
}

TMenuPainterManager::~TMenuPainterManager()
{
    // At the end of the program Application or Screen may be gone before the last painter; their
    // registrations have then gone with them and there is nothing to withdraw.
    if (Application)
        Application->UnhookMainWindow(FHook);
    if (Screen)
        Screen->RemoveFormListener(FListener);
}

// Tells who may hold the role of painting other forms. A painter in its destructor is already
// marked csDestroying and so cannot be chosen again while it hands over. Null is allowed and is no
// candidate.
bool TMenuPainterManager::IsCandidate(TMenuPainter* Painter)
{
    return Painter && Painter->Active() && !Painter->DisableSubclassing() && !(Painter->ComponentState() & csDestroying);
}

bool TMenuPainterManager::OwnsPainter(TCustomForm* Form)
{
    for (int i = 0; i < Form->ComponentCount(); ++i)
        if (dynamic_cast<TMenuPainter*>(Form->Components(i)))
            return true;
    return false;
}

// A form that owns a painter is left to it, even when that painter is inactive. The destroying
// state is tested before the form's components are looked at.
bool TMenuPainterManager::ShouldPaint(TCustomForm* Form) const
{
    return Form && !(Form->ComponentState() & csDestroying) && Form->Tag() != 999 && !OwnsPainter(Form) &&
           std::find(FPaintedForms.begin(), FPaintedForms.end(), Form) == FPaintedForms.end();
}

// Queues a form once, and keeps one WM_PAINTWAITING under way for the whole queue. FPaintPosted
// takes the result of the posting, so after a failure the next form to wait tries again.
void TMenuPainterManager::Wait(TCustomForm* Form)
{
    if (std::find(FWaitingForms.begin(), FWaitingForms.end(), Form) == FWaitingForms.end())
        FWaitingForms.push_back(Form);
    // The application's window sees few messages: one of its own makes the hook run soon,
    // after the form's constructor.
    if (!FPaintPosted && Application) {
        FPaintPosted = PostMessageA(Application->Handle(), WM_PAINTWAITING, 0, 0) != 0;
    }
}

// May be called again for the same painter without doubling anything. The painter's form is listed
// as painted whether or not the painter is active, which keeps the role holder away from it.
void TMenuPainterManager::RegisterMenuPainter(TMenuPainter* Painter)
{
    if (std::find(FPainters.begin(), FPainters.end(), Painter) == FPainters.end())
        FPainters.push_back(Painter);
    if (TCustomForm* form = Painter->Form())
        if (std::find(FPaintedForms.begin(), FPaintedForms.end(), form) == FPaintedForms.end())
            FPaintedForms.push_back(form);
    CandidateChanged(Painter);
}

// The first suitable painter gets the role, and a later one does not displace it. A painter can be
// activated before Loaded has registered it; it is then refused here and considered again on
// registration.
void TMenuPainterManager::CandidateChanged(TMenuPainter* Painter)
{
    if (FRoleHolder || !IsCandidate(Painter))
        return;
    if (std::find(FPainters.begin(), FPainters.end(), Painter) == FPainters.end())
        return; // not registered (yet)
    FRoleHolder = Painter;
    QueueUnpaintedForms();
}

void TMenuPainterManager::QueueUnpaintedForms()
{
    if (!Screen)
        return;
    for (int i = 0; i < Screen->FormCount(); ++i)
        if (ShouldPaint(Screen->Forms(i)))
            Wait(Screen->Forms(i));
}

// The role is handed over while the painter's components still exist, as they hold the subclasses
// to be moved. Its form leaves the painted list only if no other registered painter belongs to the
// same form.
void TMenuPainterManager::UnregisterMenuPainter(TMenuPainter* Painter)
{
    if (FRoleHolder == Painter)
        HandOverSubclassing(Painter);
    FPainters.erase(std::remove(FPainters.begin(), FPainters.end(), Painter), FPainters.end());
    if (TCustomForm* form = Painter->Form()) {
        bool otherPainter = std::any_of(FPainters.begin(), FPainters.end(), [&](TMenuPainter* p) { return p->Form() == form; });
        if (!otherPainter)
            FPaintedForms.erase(std::remove(FPaintedForms.begin(), FPaintedForms.end(), form), FPaintedForms.end());
    }
}

// Moves the role from Leaving to the first other candidate in order of registration. First the
// subclasses on other forms change hands, then the forms Leaving painted for others are released,
// and last the new holder is set and the released forms queued for it.
void TMenuPainterManager::HandOverSubclassing(TMenuPainter* Leaving)
{
    TMenuPainter* candidate = nullptr;
    for (TMenuPainter* p : FPainters)
        if (p != Leaving && IsCandidate(p)) {
            candidate = p;
            break;
        }
    if (FRoleHolder && FRoleHolder == Leaving) {
        // Control subclasses outside the leaving painter's form move to the next holder, with
        // their saved procedures and states; it will not stack a second one on them.
        if (candidate) {
            // Collected before anything moves, because deleting a subclass changes the component
            // list being searched.
            std::vector<TControlSubClass*> moving;
            for (int i = 0; i < Leaving->ComponentCount(); ++i)
                if (auto* sub = dynamic_cast<TControlSubClass*>(Leaving->Components(i)))
                    if (sub->Control() && GetParentForm(sub->Control()) != Leaving->Form())
                        moving.push_back(sub);
            for (TControlSubClass* sub : moving) {
                // If the candidate already has a subclass on the control, none is made, and
                // deleting the old one below then undoes its own changes.
                if (!candidate->SubClassOf(sub->Control()))
                    new TControlSubClass(candidate, sub);
                delete sub; // restores nothing when it was taken over
            }
        }
        // The forms the leaving painter painted for others lose its handlers, so that none of
        // their items calls a painter that is gone or idle; without a next holder their
        // controls get their own procedures back at once.
        std::vector<TCustomForm*> released;
        // Gathered in a list of their own, since FPaintedForms is shortened in the loop that
        // follows. Forms with a painter of their own stay listed.
        for (TCustomForm* form : FPaintedForms) {
            bool ownPainter = std::any_of(FPainters.begin(), FPainters.end(), [&](TMenuPainter* p) { return p->Form() == form; });
            if (form != Leaving->Form() && !ownPainter)
                released.push_back(form);
        }
        for (TCustomForm* form : released) {
            try {
                // The first call removes the menu handlers and the subclasses it meets, the second
                // ends those it did not reach. Subclasses that went to the candidate no longer
                // belong to Leaving and are not affected.
                Leaving->ApplyToComponents(form, false, true);
                Leaving->RestoreControls(form);
            } catch (...) {
            }
            FPaintedForms.erase(std::remove(FPaintedForms.begin(), FPaintedForms.end(), form), FPaintedForms.end());
        }
        FRoleHolder = nullptr;
    }
    if (candidate) {
        FRoleHolder = candidate;
        // The released forms wait for the new holder.
        QueueUnpaintedForms();
        return;
    }
    FWaitingForms.clear();
    // Without a holder only painters' own forms stay listed as painted.
    FPaintedForms.erase(std::remove_if(FPaintedForms.begin(), FPaintedForms.end(),
                                       [&](TCustomForm* form) {
                                           return !std::any_of(FPainters.begin(), FPainters.end(),
                                                               [&](TMenuPainter* p) { return p->Form() == form; });
                                       }),
                        FPaintedForms.end());
}

// A form being removed leaves both lists at once, so no pointer to it remains there. New forms are
// queued just while someone holds the role; those that appear without a holder are found by
// QueueUnpaintedForms when one is chosen.
void TMenuPainterManager::TrackFormNotification(TCustomForm* Form, TOperation Operation)
{
    if (Operation == opRemove) {
        FWaitingForms.erase(std::remove(FWaitingForms.begin(), FWaitingForms.end(), Form), FWaitingForms.end());
        FPaintedForms.erase(std::remove(FPaintedForms.begin(), FPaintedForms.end(), Form), FPaintedForms.end());
        return;
    }
    if (FRoleHolder && Form && std::find(FPaintedForms.begin(), FPaintedForms.end(), Form) == FPaintedForms.end())
        Wait(Form);
}

void TMenuPainterManager::PaintWaitingForms()
{
    std::vector<TCustomForm*> waiting;
    // The queue is emptied first, so a form that starts waiting during the painting goes into the
    // next round instead of changing the list being walked.
    waiting.swap(FWaitingForms);
    for (TCustomForm* form : waiting) {
        // A form joins while it is constructed, before it sets its Tag: the test is made now.
        if (!FRoleHolder || !ShouldPaint(form))
            continue;
        // Listed before it is painted: a notification caused by the painting then does not queue
        // the form again, and it stays listed if the painting throws.
        FPaintedForms.push_back(form);
        try {
            FRoleHolder->ApplyToComponents(form, true, true);
        } catch (...) {
        }
    }
}

// Receives the messages posted to the application's window. The answer is false in all cases, so
// that they travel on to the other handlers.
bool TMenuPainterManager::ManagerWindowHook(TMessage& Message)
{
    try {
        if (Message.Msg == WM_POPUPBORDER && FRoleHolder) {
            FRoleHolder->DrawPopupBorder(reinterpret_cast<HWND>(Message.WParam), Message.LParam != 0);
        } else if (Message.Msg == WM_POPUPITEMBORDER && FRoleHolder) {
            // The menu may be gone by now: then GetMenuItemRect fails and nothing happens.
            RECT item{};
            if (GetMenuItemRect(nullptr, reinterpret_cast<HMENU>(Message.WParam), LOWORD(Message.LParam), &item)) {
                // The item's rectangle is in screen coordinates, so the window under its centre
                // should be the popup showing it. The class name #32768, which Windows uses for
                // its menus, rules out another window lying on top.
                POINT centre{(item.left + item.right) / 2, (item.top + item.bottom) / 2};
                HWND wnd = WindowFromPoint(centre);
                char name[16] = {};
                if (wnd && GetClassNameA(wnd, name, sizeof name) && std::string(name) == "#32768")
                    FRoleHolder->DrawPopupBorder(wnd, HIWORD(Message.LParam) != 0);
            }
        } else if (Message.Msg == WM_PAINTWAITING) {
            // Cleared before the forms are painted, so that a form queued meanwhile can post a new
            // message.
            FPaintPosted = false;
        }
        if (Message.Msg == WM_PAINTWAITING || !FWaitingForms.empty())
            if (Message.Msg == WM_PAINTWAITING)
                PaintWaitingForms();
    } catch (...) {
    }
    return false;
}

// ---- Control bars ---------------------------------------------------------------------------

void ControlBarBandPaint(TCanvas* ACanvas, TColor BandColor, const RECT& ARect)
{
    HDC dc = ACanvas->Handle();
    // The same limit as in UpdateColors: above 15 bits the band is lightened a little, at lower
    // depths it keeps its plain colour.
    bool trueColor = dc && GetDeviceCaps(dc, BITSPIXEL) * GetDeviceCaps(dc, PLANES) > 15;
    FillRectColor(ACanvas, ARect, trueColor ? LightenColor(BandColor, 6) : ColorToRGB(BandColor));
    int amount = 30;
    // The grip: lines of 3 pixels in every second row, each darker than the last. For a band from
    // 0 to 26 these are rows 6, 8 and so on to 20, with amounts rising from 30 to 79.
    for (int y = ARect.top + 5; y < ARect.bottom - 5; ++y) {
        if ((y - ARect.top) % 2 != 0)
            continue;
        Line(ACanvas, ARect.left + 3, y, ARect.left + 6, y, DarkenColor(BandColor, amount));
        amount += 7;
    }
}

// ---- Control subclasses ---------------------------------------------------------------------

void DrawUpDownArrow(TCanvas* ACanvas, const RECT& ARect, bool Up, TColor Color)
{
    int cx = (ARect.left + ARect.right) / 2, cy = (ARect.top + ARect.bottom) / 2;
    for (int i = 0; i < 3; ++i) {
        int y = Up ? cy - 1 + i : cy + 1 - i;
        Line(ACanvas, cx - 2 + i, y, cx + 3 - i, y, Color);
    }
}

// The tick takes 7 by 7 pixels, centred in the box. For 2, 2, 11, 11 it starts at 3, 5, goes down
// to 5, 7 and rises towards 10, 2, and both strokes are repeated one and two rows lower.
void DrawCheckMarkLines(TCanvas* ACanvas, const RECT& ABox, TColor Color)
{
    // A tick two pixels thick over three lines: down to the right, then up.
    int x = ABox.left + (ABox.right - ABox.left - 7) / 2, y = ABox.top + (ABox.bottom - ABox.top - 7) / 2 + 2;
    for (int i = 0; i < 3; ++i)
        Line(ACanvas, x, y + i, x + 2, y + 2 + i, Color);
    for (int i = 0; i < 3; ++i)
        Line(ACanvas, x + 2, y + 2 + i, x + 7, y - 3 + i, Color);
}

namespace {

bool IsEdit(TControl* Control) { return dynamic_cast<TCustomEdit*>(Control) != nullptr; }

// Tells whether the control or the form it stands on is being destroyed. Restore then leaves the
// edit's frame as it is, since changing it would act on a window being taken down.
bool Going(TControl* Control)
{
    if (Control->ComponentState() & csDestroying)
        return true;
    TCustomForm* form = GetParentForm(Control);
    return form && (form->ComponentState() & csDestroying);
}

} // namespace

// This object is what the control holds as its procedure, and it knows just the shared link. The
// subclass behind the link can be deleted or exchanged while another procedure stacked on top
// still calls this one; without a subclass the message goes straight to the saved procedure.
void TControlSubClass::Procedure::operator()(TMessage& Message) const
{
    std::shared_ptr<Link> link = L; // the link outlives this call whatever the call frees
    if (link->Sub)
        link->Sub->ControlWindowProc(Message);
    else if (link->Saved)
        link->Saved(Message);
}

// The painter becomes the owner, so the subclass is found in its component list. FreeNotification
// reports the end of the control, after which FControl must not be used. Replacing the procedure
// comes last, when the link is complete.
TControlSubClass::TControlSubClass(TMenuPainter* APainter, TControl* AControl)
    : TComponent(APainter), FControl(AControl), FPainter(APainter)
{
    FLink = std::make_shared<Link>();
    FLink->Sub = this;
    FLink->Saved = AControl->WindowProc();
    if (auto* edit = dynamic_cast<TCustomEdit*>(AControl)) {
        // A flat line instead of the sunken edge, before the procedure is replaced: the frame
        // change is not this painter's to react to.
        FSavedCtl3D = edit->Ctl3D();
        FSavedBorderStyle = edit->BorderStyle();
        edit->SetCtl3D(false);
    }
    AControl->FreeNotification(this);
    AControl->SetWindowProc(Procedure{FLink});
}

// Takes over a control from another painter's subclass. From is left with neither link nor
// control, so its destructor restores nothing. The saved edit frame comes along too: reading it
// from the control now would give the flat one.
TControlSubClass::TControlSubClass(TMenuPainter* APainter, TControlSubClass* From)
    : TComponent(APainter), FControl(From->FControl), FPainter(APainter)
{
    // The control's procedure stays: it reaches this subclass through the shared link.
    FLink = From->FLink;
    FLink->Sub = this;
    From->FLink.reset();
    FSavedCtl3D = From->FSavedCtl3D;
    FSavedBorderStyle = From->FSavedBorderStyle;
    FMouseInside = From->FMouseInside;
    FButtonDown = From->FButtonDown;
    FFocused = From->FFocused;
    FSpaceDown = From->FSpaceDown;
    FSpaceRepeat = From->FSpaceRepeat;
    FSuspended = From->FSuspended;
    FLastMessage = From->FLastMessage;
    if (FControl) {
        FControl->RemoveFreeNotification(From);
        From->FControl = nullptr;
        FControl->FreeNotification(this);
    }
}

// Marked as being destroyed first, because Notification looks at that mark before deleting the
// object.
TControlSubClass::~TControlSubClass()
{
    Destroying();
    Restore();
}

// Gives the control back as it was found. There is nothing to do when the control has gone or
// another subclass has taken over the link. FControl is cleared before the control is touched, so
// the calls below do not lead back here through it.
void TControlSubClass::Restore()
{
    if (FLink && FLink->Sub == this)
        FLink->Sub = nullptr; // from now on the link only passes messages on
    if (!FControl || !FLink) {
        FLink.reset();
        return;
    }
    TControl* control = FControl;
    FControl = nullptr;
    control->RemoveFreeNotification(this);
    // Taken out of the chain when it is on top; below another procedure it stays a
    // pass-through to the one it saved.
    if (auto* top = control->WindowProc().target<Procedure>(); top && top->L == FLink)
        control->SetWindowProc(FLink->Saved);
    if (auto* edit = dynamic_cast<TCustomEdit*>(control); edit && !Going(control)) {
        // Set after this subclass has been cut off from the link, so the messages this causes go
        // past it.
        edit->SetCtl3D(FSavedCtl3D);
        edit->SetBorderStyle(FSavedBorderStyle);
    }
    FLink.reset();
}

// When the control is destroyed first, the subclass deletes itself, as it has no further use. That
// must remain the last thing done here, and it is left out when the destructor is already running.
void TControlSubClass::Notification(TComponent* AComponent, TOperation Operation)
{
    TComponent::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FControl) {
        // The control is going: nothing of it may be touched any more.
        FControl = nullptr;
        if (FLink)
            FLink->Sub = nullptr;
        FLink.reset();
        if (!(ComponentState() & csDestroying))
            delete this;
    }
}

void TControlSubClass::Repaint()
{
    PaintControl();
}

void TControlSubClass::ControlWindowProc(TMessage& Message)
{
    // Local copies, because the saved procedure may delete this object. The test after the call
    // therefore asks the local link and no member.
    TControl* control = FControl;
    std::shared_ptr<Link> link = FLink;
    if (!control || !link)
        return;
    // 1. The lookup combo's frame is its own; everything else goes to the saved procedure.
    if (Message.Msg == WM_NCPAINT && control->ClassName() == "TDBLookupComboBox") {
        Message.Result = 1;
        return;
    }
    // The control acts first and draws itself; the flat look is then painted over it. The
    // reactions below thus see the state the message has already changed.
    if (link->Saved)
        link->Saved(Message);
    // Ended (or taken over) while the control handled it: nothing of this subclass is left
    // to act.
    if (link->Sub != this)
        return;
    if (FPainter->Active()) {
        // 2. Reactions.
        FLastMessage = Message.Msg;
        bool enabled = control->Enabled();
        switch (Message.Msg) {
        case WM_DESTROY:
            // A window recreated for a living control keeps the subclass: the procedure
            // belongs to the control.
            if (!FSuspended && (control->ComponentState() & csDestroying))
                delete this;
            return;
        case WM_SETFOCUS:
        case WM_KILLFOCUS:
            // The focus counts as the mouse inside: a focused control shows its hot face.
            FMouseInside = Message.Msg == WM_SETFOCUS;
            Repaint();
            break;
        case WM_PAINT:
            FSuspended = false;
            Repaint();
            break;
        // From here until the next WM_PAINT PaintControl does nothing, so a control whose place or
        // frame is changing is not drawn in between.
        case WM_WINDOWPOSCHANGED:
        case EM_GETMODIFY:
            FSuspended = true;
            break;
        case BM_GETCHECK:
        case BM_SETCHECK:
            FMouseInside = false;
            Repaint();
            break;
        case BM_SETSTATE:
            Repaint();
            break;
        case WM_KEYDOWN:
            if (Message.WParam == VK_SPACE) {
                FSpaceDown = true;
                // Held down, the key repeats: the control is repainted once.
                if (!FSpaceRepeat)
                    Repaint();
                FSpaceRepeat = true;
            }
            break;
        case WM_KEYUP:
            if (Message.WParam == VK_SPACE) {
                FSpaceDown = false;
                FSpaceRepeat = false;
                Repaint();
            }
            break;
        case WM_MOUSEMOVE:
            if (enabled && control->ClassName() == "TUpDown")
                Repaint();
            break;
        case WM_LBUTTONDOWN:
            FButtonDown = true;
            Repaint();
            break;
        case WM_LBUTTONUP:
            FButtonDown = false;
            Repaint();
            break;
        case WM_LBUTTONDBLCLK:
            // A double click on a button is a second press.
            if (dynamic_cast<TButton*>(control) || dynamic_cast<TCheckBox*>(control))
                control->Perform(WM_LBUTTONDOWN, Message.WParam, Message.LParam);
            break;
        case CM_ENABLEDCHANGED:
            if (Message.WParam == 0)
                FMouseInside = false;
            Repaint();
            break;
        case CM_FOCUSCHANGED:
        case CM_PARENTCOLORCHANGED:
        case CM_TEXTCHANGED:
            Repaint();
            break;
        case CM_CTL3DCHANGED:
            FSuspended = true;
            break;
        case CM_MOUSEENTER:
        case CM_MOUSELEAVE:
            // A disabled control ignores the mouse and does not turn hot.
            if (enabled) {
                FMouseInside = Message.Msg == CM_MOUSEENTER;
                Repaint();
            }
            break;
        case CM_EXIT:
            FMouseInside = false;
            Repaint();
            break;
        default:
            break;
        }
        return;
    }
    // 3. The painter went inactive: the control gets its own procedure back. The message
    // keeps the answer the control gave.
    delete this;
}

// Draws the control's flat look straight into its window. Leaves without drawing while painting is
// suspended, the window is missing or hidden, the painter is idle or there is no parent, whose
// colour is needed.
void TControlSubClass::PaintControl()
{
    TControl* control = FControl;
    auto* win = dynamic_cast<TWinControl*>(control);
    if (!win || FSuspended || !win->HandleAllocated() || !FPainter->Active() || !control->Parent())
        return;
    HWND wnd = win->Handle();
    if (!IsWindowVisible(wnd))
        return;
    // Focus on a child window counts too, as with the edit inside a combo box.
    FFocused = GetFocus() == wnd || IsChild(wnd, GetFocus());
    HDC dc = GetWindowDC(wnd);
    if (!dc)
        return;
    try {
        if (FPainter->FColorsChanged)
            FPainter->UpdateColors(GetDeviceCaps(dc, BITSPIXEL) * GetDeviceCaps(dc, PLANES));
        RECT window;
        GetWindowRect(wnd, &window);
        // The window DC has its origin at the window's corner, not at the client area, so the
        // rectangle starts at 0, 0 and includes the frame.
        RECT r{0, 0, window.right - window.left, window.bottom - window.top};
        TColor parentColor = ColorToRGB(control->Parent()->Color());
        TColor controlColor = ColorToRGB(control->Color());
        TCanvas c;
        c.SetHandle(dc);
        const std::string name = control->ClassName();
        if (dynamic_cast<TComboBox*>(control)) {
            PaintCombo(&c, r, parentColor, controlColor);
        } else if (name == "TDBLookupComboBox") {
            // This combo is painted in client coordinates, twice, the second time one pixel
            // further in, so that the later frames lie inside the first.
            RECT client;
            GetClientRect(wnd, &client);
            PaintCombo(&c, client, parentColor, controlColor);
            InflateRect(&client, -1, -1);
            PaintCombo(&c, client, parentColor, controlColor);
        } else if (IsEdit(control)) {
            PaintEdit(&c, r, parentColor, controlColor);
        } else if (dynamic_cast<TCheckBox*>(control)) {
            PaintCheck(&c, r, parentColor, false);
        } else if (dynamic_cast<TRadioButton*>(control)) {
            PaintCheck(&c, r, parentColor, true);
        } else if (name == "TButton") {
            PaintButton(&c, r, parentColor);
        } else if (dynamic_cast<TGroupBox*>(control)) {
            // Group boxes and panels show no hot or pressed state, so they are drawn after
            // WM_PAINT alone and not on the other messages that ask for a repaint.
            if (FLastMessage == WM_PAINT)
                PaintGroupBox(&c, r, controlColor);
        } else if (dynamic_cast<TPanel*>(control)) {
            if (FLastMessage == WM_PAINT)
                PaintPanel(&c, r, controlColor);
        }
        // The up-down, bitmap button and the other kinds have no painter of their own.
        c.SetHandle(nullptr);
    } catch (...) {
    }
    ReleaseDC(wnd, dc);
}

// Three frames of one pixel, from outside in: the parent's colour, the visible line and the
// control's colour. The button, its strip and the arrow are then placed inside them.
void TControlSubClass::PaintCombo(TCanvas* C, const RECT& R, TColor ParentColor, TColor ControlColor)
{
    const TMenuPainterColors& k = FPainter->Colors();
    bool hot = FMouseInside || FFocused;
    RECT r = R;
    FrameRectColor(C, r, ParentColor);
    InflateRect(&r, -1, -1);
    FrameRectColor(C, r, hot ? k.SelectBorder : DarkenColor(ParentColor, 60));
    InflateRect(&r, -1, -1);
    FrameRectColor(C, r, ControlColor);
    // The drop-down button inside the frames.
    int thumb = GetSystemMetrics(SM_CXHTHUMB);
    bool rtl = (GetWindowLongPtrA(static_cast<TWinControl*>(FControl)->Handle(), GWL_EXSTYLE) & WS_EX_LAYOUTRTL) != 0;
    // For an inner area of 2, 2, 98, 19 and a thumb of 17 the button is 81, 2, 98, 19, and the
    // strip beside it covers columns 76 to 80.
    RECT button = rtl ? RECT{r.left, r.top, r.left + thumb, r.bottom} : RECT{r.right - thumb, r.top, r.right, r.bottom};
    bool dropped = SendMessageA(static_cast<TWinControl*>(FControl)->Handle(), CB_GETDROPPEDSTATE, 0, 0) != 0;
    TColor face = FControl->Tag() == 1000 ? LightenColor(ParentColor, 16) : ColorToRGB(clBtnFace);
    // The mouse inside outweighs an open list, and that outweighs the plain face. A Tag of 1000
    // takes the face from the parent's colour instead of the system's.
    TColor fill = FMouseInside ? k.SelectFill : dropped ? k.CheckedFill : face;
    FillRectColor(C, button, fill);
    // A strip in the control colour beside the button, and the line between them.
    RECT strip = rtl ? RECT{button.right, r.top, button.right + 5, r.bottom} : RECT{button.left - 5, r.top, button.left, r.bottom};
    FillRectColor(C, strip, ControlColor);
    int lineX = rtl ? button.right : button.left;
    Line(C, lineX, r.top, lineX, r.bottom, hot ? k.SelectBorder : DarkenColor(ParentColor, 60));
    DrawUpDownArrow(C, button, false, FControl->Enabled() ? clBlack : clWhite);
}

void TControlSubClass::PaintEdit(TCanvas* C, const RECT& R, TColor ParentColor, TColor ControlColor)
{
    auto* edit = dynamic_cast<TCustomEdit*>(FControl);
    const TMenuPainterColors& k = FPainter->Colors();
    bool hot = FMouseInside || FFocused;
    TColor frame;
    if (edit && edit->BorderStyle() == bsNone) {
        TColor both[] = {ControlColor, ParentColor};
        // Without a border the line has the control's own colour and is not seen, except when the
        // mouse is over an unfocused edit. White on a gray of 192 then mixes to 223 and is
        // lightened to 236.
        frame = FMouseInside && !FFocused ? LightenColor(MixColors(both, 2), 40) : ControlColor;
    } else {
        frame = hot ? LightenColor(k.SelectBorder, 60) : DarkenColor(ParentColor, 60);
    }
    FrameRectColor(C, R, frame);
}

// Covers the control's own box with the parent's colour and draws a flat one in its place. The
// caption is left as the control drew it.
void TControlSubClass::PaintCheck(TCanvas* C, const RECT& R, TColor ParentColor, bool Radio)
{
    const TMenuPainterColors& k = FPainter->Colors();
    bool hot = FMouseInside || FFocused;
    bool pressed = FButtonDown || FSpaceDown;
    bool enabled = FControl->Enabled();
    HWND wnd = static_cast<TWinControl*>(FControl)->Handle();
    bool right = (GetWindowLongPtrA(wnd, GWL_STYLE) & BS_LEFTTEXT) || (GetWindowLongPtrA(wnd, GWL_EXSTYLE) & WS_EX_RIGHT);
    int size = GetSystemMetrics(SM_CXHTHUMB);
    int top = R.top + (R.bottom - R.top - size) / 2;
    // With a size of 17 in a height of 21 the cleared square is 0, 2, 17, 19, and the box drawn
    // after shrinking it is 2, 4, 15, 17. Controls with their text on the left have it at the
    // right edge.
    RECT box = right ? RECT{R.right - size, top, R.right, top + size} : RECT{R.left, top, R.left + size, top + size};
    FillRectColor(C, box, ParentColor);
    InflateRect(&box, -2, -2);
    // From the control, not BM_GETCHECK: that message comes back through this subclass.
    auto* checkBox = dynamic_cast<TCheckBox*>(FControl);
    auto* radio = dynamic_cast<TRadioButton*>(FControl);
    UINT check = checkBox ? (checkBox->State() == cbChecked ? BST_CHECKED : checkBox->State() == cbGrayed ? BST_INDETERMINATE : BST_UNCHECKED)
                          : radio && radio->Checked() ? BST_CHECKED : BST_UNCHECKED;
    bool grayed = !Radio && check == BST_INDETERMINATE;
    TColor frame = hot ? k.SelectBorder : ColorToRGB(clBtnShadow);
    // The first match decides: a grayed box ignores pressing and hovering, and pressing outweighs
    // hovering. The mark below has its own order, with disabled first.
    TColor fill = grayed ? ColorToRGB(clSilver) : pressed ? k.CheckedFill : hot ? k.SelectFill : ColorToRGB(clWindow);
    C->Pen()->SetColor(frame);
    C->Brush()->SetColor(fill);
    if (Radio) {
        C->Ellipse(box.left, box.top, box.right, box.bottom);
        if (check == BST_CHECKED) {
            TColor mark = enabled ? ColorToRGB(clHighlight) : k.Disabled;
            C->Pen()->SetColor(mark);
            C->Brush()->SetColor(mark);
            C->Ellipse(box.left + 2, box.top + 2, box.right - 2, box.bottom - 2);
        }
        return;
    }
    C->Rectangle(box.left, box.top, box.right, box.bottom);
    if (check == BST_CHECKED || grayed) {
        TColor mark = !enabled ? k.Disabled : pressed ? ColorToRGB(clWindowText) : grayed ? ColorToRGB(clGray)
                                                                                              : ColorToRGB(clHighlight);
        DrawCheckMarkLines(C, box, mark);
    }
}

void TControlSubClass::PaintButton(TCanvas* C, const RECT& R, TColor ParentColor)
{
    const TMenuPainterColors& k = FPainter->Colors();
    bool hot = FMouseInside || FFocused;
    bool pressed = FButtonDown || FSpaceDown;
    TColor base = FControl->Tag() == 1000 ? ParentColor : FPainter->UseSystemColors() ? ColorToRGB(clBtnFace) : k.IconBack;
    // A face of 192 becomes 202 when idle and 217 with the mouse inside, by the 16 and 40 percent
    // that UpdateColors sets.
    TColor face = LightenColor(base, FMouseInside ? k.FacePercent2 : k.FacePercent1);
    TColor frame = hot ? LightenColor(k.SelectBorder, 60) : ColorToRGB(clBtnShadow);
    FillRectColor(C, R, ParentColor);
    C->Pen()->SetColor(LightenColor(frame, 30));
    C->Brush()->SetColor(face);
    C->RoundRect(R.left, R.top, R.right, R.bottom, 4, 4);
    if (FControl->Enabled()) {
        TColor bevel = DarkenColor(frame, 50);
        // The dark edge lies at the top and left while the button is pressed and at the bottom and
        // right otherwise, which makes it look sunken or raised.
        if (pressed) {
            Line(C, R.left + 1, R.top + 2, R.left + 1, R.bottom - 2, bevel);
            Line(C, R.left + 2, R.top + 1, R.right - 2, R.top + 1, bevel);
        } else {
            Line(C, R.right - 2, R.top + 2, R.right - 2, R.bottom - 2, bevel);
            Line(C, R.left + 2, R.bottom - 2, R.right - 2, R.bottom - 2, bevel);
        }
    }
    // The caption centred, in the painter's text colours.
    auto* win = static_cast<TWinControl*>(FControl);
    C->Font()->Assign(win->Font());
    std::string caption = FControl->Text();
    SIZE extent{};
    std::string shown;
    // Gives the caption as it will appear, for measuring: a single & is dropped and a double one
    // counts as one character, so A&&B &C becomes A&B C. The drawing below gets the full caption,
    // so that the access key can still be underlined.
    for (size_t i = 0; i < caption.size(); ++i)
        if (caption[i] != '&' || (i + 1 < caption.size() && caption[i + 1] == '&' && ++i))
            shown += caption[i];
    extent.cx = C->TextWidth(shown);
    RECT text = R;
    // A caption wider than the button starts at its left edge instead of left of it.
    text.left = R.left + std::max(0L, (R.right - R.left - extent.cx) / 2);
    if (pressed)
        OffsetRect(&text, 1, 1);
    // The null Item is allowed, as that method does not use it. The text colour comes from the
    // font assigned to the canvas above.
    FPainter->DrawMenuItemText(nullptr, C, caption, "", text, false, FControl->Enabled(), false, false, false);
}

void TControlSubClass::PaintGroupBox(TCanvas* C, const RECT& R, TColor ControlColor)
{
    auto* win = static_cast<TWinControl*>(FControl);
    C->Font()->Assign(win->Font());
    std::string caption = FControl->Text();
    int textHeight = C->TextHeight(caption.empty() ? std::string("W") : caption);
    // The frame begins at half the text height, so its upper line runs behind the caption: with a
    // height of 13 that is row 6. An empty caption is measured as W, which keeps the frame in the
    // same place.
    int top = R.top + textHeight / 2;
    // The etched frame as two flat lines.
    FrameRectColor(C, RECT{R.left, top, R.right - 1, R.bottom - 1}, DarkenColor(ControlColor, 60));
    FrameRectColor(C, RECT{R.left + 1, top + 1, R.right, R.bottom}, LightenColor(ControlColor, 60));
    if (caption.empty())
        return;
    // The caption's background interrupts the frame from 9 pixels in, with 2 pixels to spare on
    // both sides of the text, so it has to be filled after the lines are drawn.
    RECT text{R.left + 9, R.top, R.left + 9 + C->TextWidth(caption) + 4, R.top + textHeight};
    FillRectColor(C, text, ControlColor);
    C->Font()->SetColor(FControl->Enabled() ? win->Font()->Color() : clGrayText);
    C->Brush()->SetStyle(bsClear);
    text.left += 2;
    C->DrawTextEx(caption, text, DT_SINGLELINE | DT_LEFT | DT_TOP);
}

void TControlSubClass::PaintPanel(TCanvas* C, const RECT& R, TColor ControlColor)
{
    auto* panel = dynamic_cast<TPanel*>(FControl);
    if (!panel || panel->BevelOuter() == bvNone)
        return;
    // Raised panels are light at the top and left and dark at the bottom and right; other bevels
    // have it the other way round. Without an outer bevel nothing is drawn.
    bool raised = panel->BevelOuter() == bvRaised;
    TColor light = LightenColor(ControlColor, 60), dark = DarkenColor(ControlColor, 60);
    TColor topLeft = raised ? light : dark, bottomRight = raised ? dark : light;
    Line(C, R.left, R.bottom - 1, R.left, R.top, topLeft);
    Line(C, R.left, R.top, R.right - 1, R.top, topLeft);
    Line(C, R.right - 1, R.top, R.right - 1, R.bottom - 1, bottomRight);
    // Ends at R.left - 1 because the end point of a line is left out; this way the bottom-left
    // corner pixel is covered.
    Line(C, R.right - 1, R.bottom - 1, R.left - 1, R.bottom - 1, bottomRight);
}
