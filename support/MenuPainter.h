// A flat, office-style look for a form's menus: TMenuPainter owner-draws the items of the
// form's main and popup menus (icon column, selection rectangle, light colours). The first
// active painter of the program also paints every form that has none of its own, through the
// global MenuPainterManager, which learns of new forms from the screen.
#pragma once

#include "framework/Classes.h"
#include "framework/Controls.h"
#include "framework/Forms.h"
#include "framework/Graphics.h"
#include "framework/Menus.h"

#include <memory>
#include <string>
#include <vector>

enum TXPContainer {
    xccForm, xccFrame, xccToolbar, xccCoolbar, xccControlbar, xccPanel, xccScrollBox, xccGroupBox,
    xccTabSheet, xccPageScroller
};
// A set of TXPContainer, one bit each.
using TXPContainers = unsigned;
constexpr TXPContainers AllXPContainers = 0x3FF;

enum TXPControl {
    xcMainMenu, xcPopupMenu, xcToolbar, xcControlbar, xcCombo, xcListBox, xcEdit, xcMaskEdit, xcMemo,
    xcRichEdit, xcMiscEdit, xcCheckBox, xcRadioButton, xcButton, xcBitBtn, xcSpeedButton, xcUpDown,
    xcPanel, xcGroupBox, xcTreeView, xcListView, xcProgressBar, xcHotKey
};
// A set of TXPControl, one bit each.
using TXPControls = unsigned;
constexpr TXPControls AllXPControls = 0x7FFFFF;

constexpr unsigned XPSet(int Kind) { return 1u << Kind; }

// Colour helpers, on RGB values (system colours are resolved first).
TColor DarkenColor(TColor Color, int Amount);
TColor LightenColor(TColor Color, int Percent);
TColor GrayColor(TColor Color, int Amount);
// The mean of the Count colours given, per channel.
TColor MixColors(const TColor* Colors, int Count);
// FontColor on a light background, else Background lightened by 90.
TColor SelectedTextColor(TColor Background, TColor FontColor);

// The colours the drawing uses, derived from the painter's properties by UpdateColors.
struct TMenuPainterColors
{
    TColor Menu, IconBack, SelectFill, CheckedSelectFill, CheckedFill, Shadow1, Shadow2;
    TColor SelectBorder, SelectFont, MenuBar, Disabled, CheckedBorder, Separator;
    int FacePercent1 = 16, FacePercent2 = 40; // for button faces
};

class TMenuPainter;
class TControlSubClass;

// The painter's item handlers: a type of their own, so that a handler an item holds can be
// told to be this painter's (std::function::target).
struct TMenuPainterMeasureHandler
{
    TMenuPainter* Painter;
    void operator()(TObject* Sender, TCanvas* ACanvas, int& Width, int& Height) const;
};
struct TMenuPainterDrawHandler
{
    TMenuPainter* Painter;
    void operator()(TObject* Sender, TCanvas* ACanvas, const RECT& ARect, bool Selected) const;
};

class TMenuPainter : public TComponent
{
public:
    // The owner must be a form (EInvalidCast otherwise).
    explicit TMenuPainter(TComponent* AOwner);
    ~TMenuPainter() override;
    std::string ClassName() const override { return "TMenuPainter"; }
    void Loaded() override;

    int DimLevel() const { return FDimLevel; }
    void SetDimLevel(int Value) { FDimLevel = Value; }
    int GrayLevel() const { return FGrayLevel; }
    void SetGrayLevel(int Value) { FGrayLevel = Value; }
    TFont* Font() const { return FFont; }
    void SetFont(TFont* Value);
    TColor Color() const { return FColor; }
    void SetColor(TColor Value) { SetColorValue(FColor, Value); }
    bool DrawMenuBar() const { return FDrawMenuBar; }
    void SetDrawMenuBar(bool Value);
    TColor IconBackColor() const { return FIconBackColor; }
    void SetIconBackColor(TColor Value) { SetColorValue(FIconBackColor, Value); }
    TColor MenuBarColor() const { return FMenuBarColor; }
    void SetMenuBarColor(TColor Value);
    TColor SelectColor() const { return FSelectColor; }
    void SetSelectColor(TColor Value) { SetColorValue(FSelectColor, Value); }
    TColor SelectBorderColor() const { return FSelectBorderColor; }
    void SetSelectBorderColor(TColor Value) { SetColorValue(FSelectBorderColor, Value); }
    TColor SelectFontColor() const { return FSelectFontColor; }
    void SetSelectFontColor(TColor Value) { SetColorValue(FSelectFontColor, Value); }
    TColor DisabledColor() const { return FDisabledColor; }
    void SetDisabledColor(TColor Value) { SetColorValue(FDisabledColor, Value); }
    TColor SeparatorColor() const { return FSeparatorColor; }
    void SetSeparatorColor(TColor Value) { SetColorValue(FSeparatorColor, Value); }
    TColor CheckedColor() const { return FCheckedColor; }
    void SetCheckedColor(TColor Value) { SetColorValue(FCheckedColor, Value); }
    int IconWidth() const { return FIconWidth; }
    void SetIconWidth(int Value) { FIconWidth = Value; }
    bool DrawSelect() const { return FDrawSelect; }
    void SetDrawSelect(bool Value) { FDrawSelect = Value; }
    bool UseSystemColors() const { return FUseSystemColors; }
    void SetUseSystemColors(bool Value);
    bool UseDimColor() const { return FUseDimColor; }
    void SetUseDimColor(bool Value);
    bool OverrideOwnerDraw() const { return FOverrideOwnerDraw; }
    void SetOverrideOwnerDraw(bool Value);
    bool Gradient() const { return FGradient; }
    void SetGradient(bool Value) { FGradient = Value; }
    bool FlatMenu() const { return FFlatMenu; }
    void SetFlatMenu(bool Value) { FFlatMenu = Value; }
    bool AutoDetect() const { return FAutoDetect; }
    void SetAutoDetect(bool Value) { FAutoDetect = Value; }
    TXPContainers XPContainers() const { return FXPContainers; }
    void SetXPContainers(TXPContainers Value);
    TXPControls XPControls() const { return FXPControls; }
    void SetXPControls(TXPControls Value);
    bool Active() const { return FActive; }
    void SetActive(bool Value);
    bool DisableSubclassing() const { return FDisableSubclassing; }
    void SetDisableSubclassing(bool Value);

    TCustomForm* Form() const { return FForm; }
    bool IsWinNT() const { return FIsWinNT; }
    bool IsWin2000() const { return FIsWin2000; }
    bool IsWinXP() const { return FIsWinXP; }
    // Sets the platform flags from a version as GetVersionEx reports it (done at construction);
    // "Windows 2000" and "XP" mean that version or later.
    void UseWindowsVersion(DWORD PlatformId, DWORD Major, DWORD Minor);

    // Derives the drawing colours for a display of this depth (true colour above 15 bits).
    void UpdateColors(int BitsPerPixel);
    const TMenuPainterColors& Colors() const { return FColors; }

    void ApplyToComponents(TComponent* Container, bool On, bool Repaint = false);
    void ApplyToComponent(TComponent* Component, bool On, bool Repaint = false);

    // The item handlers; they act only while Active, and a failure is ignored.
    void MenuMeasureItem(TObject* Sender, TCanvas* ACanvas, int& Width, int& Height);
    void MenuDrawItem(TObject* Sender, TCanvas* ACanvas, const RECT& ARect, bool Selected);
    void DrawMenuItem(TMenuItem* Item, TCanvas* ACanvas, const RECT& ARect, bool Selected);
    // Also used without an item (Item nullptr) for text of other controls.
    void DrawMenuItemText(TMenuItem* Item, TCanvas* ACanvas, const std::string& Caption,
                          const std::string& ShortCutText, RECT ARect, bool Selected, bool Enabled,
                          bool BarItem, bool DefaultItem, bool RightToLeft);
    // Frames a popup menu window flatly, with a shadow before Windows XP.
    void DrawPopupBorder(HWND Wnd, bool RightToLeft);

    // Whether a control is of a kind and on a container this painter paints.
    bool SelectsControl(TControl* Control) const;
    // This painter's subclass of the control, or nullptr.
    TControlSubClass* SubClassOf(TControl* Control) const;
    // Ends this painter's subclasses of the form's controls: they get their own procedures
    // (and edits their frames) back.
    void RestoreControls(TCustomForm* Form);

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    friend class TMenuPainterManager;
    friend class TControlSubClass;
    void EndSubClasses(const std::function<bool(TControlSubClass*)>& Which);
    void SetColorValue(TColor& Field, TColor Value);
    void RedrawOwnerMenuBar();
    void Reapply();
    struct Glyph;
    bool ItemGlyph(TMenuItem* Item, Glyph& Result) const;
    SIZE ItemImageSize(TMenuItem* Item, bool Popup) const;
    void DrawBarItemSelection(TCanvas* ACanvas, RECT R, bool RightToLeft);
    void DrawCheckedItem(TCanvas* ACanvas, TMenuItem* Item, const RECT& Box, bool Selected, bool HasGlyph);
    void DrawItemGlyph(TCanvas* ACanvas, const Glyph& G, int X, int Y, bool Enabled, bool Selected, bool Checked);
    void FlatMenuRequest(TMenuItem* Item, TCanvas* ACanvas);

    TCustomForm* FForm = nullptr;
    int FDimLevel = 30;
    int FGrayLevel = 10;
    TFont* FFont = nullptr;
    TColor FColor = clBtnFace;
    bool FDrawMenuBar = false;
    TColor FIconBackColor = clBtnFace;
    TColor FMenuBarColor = clBtnFace;
    TColor FSelectColor = clHighlight;
    TColor FSelectBorderColor = clHighlight;
    TColor FSelectFontColor = clMenuText;
    TColor FDisabledColor = clInactiveCaption;
    TColor FSeparatorColor = clBtnFace;
    TColor FCheckedColor = clHighlight;
    int FIconWidth = 24;
    bool FDrawSelect = true;
    bool FUseSystemColors = true;
    bool FUseDimColor = false;
    bool FOverrideOwnerDraw = false;
    bool FGradient = false;
    bool FFlatMenu = false;
    bool FAutoDetect = false;
    TXPContainers FXPContainers = AllXPContainers;
    TXPControls FXPControls = AllXPControls;
    bool FActive = false;
    bool FDisableSubclassing = false;
    bool FIsWinNT = false, FIsWin2000 = false, FIsWinXP = false;
    bool FColorsChanged = true;
    bool FTrueColor = true;
    bool FDrawingBorder = false;
    TMenuPainterColors FColors{};
    // The off-screen bitmap items are drawn on (and measured with), kept between items so
    // that its font is made once.
    std::unique_ptr<TBitmap> FBuffer;
    TCanvas* Buffer(int Width, int Height);
};

// Replaces the window procedure of a control that a TMenuPainter paints: the control paints
// itself, then flat frames, boxes and buttons are drawn over it in the painter's colours.
// Owned by its painter. Ending it (freeing it, the painter going inactive) gives the control
// its procedure back, and an edit its frame; when another procedure was installed above it
// meanwhile, its own stays in that chain as a plain pass-through. It follows the control's
// destruction by free notification.
class TControlSubClass : public TComponent
{
public:
    // Installs itself as the control's window procedure.
    TControlSubClass(TMenuPainter* APainter, TControl* AControl);
    // Takes over another painter's subclass of the same control, with its saved procedure
    // and states; the other restores nothing when it is freed.
    TControlSubClass(TMenuPainter* APainter, TControlSubClass* From);
    ~TControlSubClass() override;
    std::string ClassName() const override { return "TControlSubClass"; }

    TControl* Control() const { return FControl; }
    TMenuPainter* Painter() const { return FPainter; }
    bool MouseInside() const { return FMouseInside; }
    bool Focused() const { return FFocused; }
    bool Pressed() const { return FButtonDown || FSpaceDown; }
    bool Suspended() const { return FSuspended; }

    void ControlWindowProc(TMessage& Message);
    // Draws over the control by its kind; nothing while painting is suspended.
    void PaintControl();

    // What the control's procedure refers to: the subclass while it lives, and the procedure
    // it saved, so that the link can pass messages on after the subclass is gone.
    struct Link
    {
        TControlSubClass* Sub = nullptr;
        TWndMethod Saved;
    };
    // The procedure installed in the control (the type tells it from others).
    struct Procedure
    {
        std::shared_ptr<Link> L;
        void operator()(TMessage& Message) const;
    };

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    void Restore();
    void Repaint();
    void PaintCombo(TCanvas* C, const RECT& R, TColor ParentColor, TColor ControlColor);
    void PaintEdit(TCanvas* C, const RECT& R, TColor ParentColor, TColor ControlColor);
    void PaintCheck(TCanvas* C, const RECT& R, TColor ParentColor, bool Radio);
    void PaintButton(TCanvas* C, const RECT& R, TColor ParentColor);
    void PaintGroupBox(TCanvas* C, const RECT& R, TColor ControlColor);
    void PaintPanel(TCanvas* C, const RECT& R, TColor ControlColor);

    std::shared_ptr<Link> FLink;
    TControl* FControl = nullptr;
    TMenuPainter* FPainter = nullptr;
    bool FSavedCtl3D = true;
    TBorderStyle FSavedBorderStyle = bsSingle;
    bool FMouseInside = false, FButtonDown = false, FFocused = false;
    bool FSpaceDown = false, FSpaceRepeat = false, FSuspended = false;
    UINT FLastMessage = 0;
};

// The shared pieces of the control painters: an arrow of three lines (5, 3 and 1 pixels)
// centred in a rectangle, and the check mark's three lines.
void DrawUpDownArrow(TCanvas* ACanvas, const RECT& ARect, bool Up, TColor Color);
void DrawCheckMarkLines(TCanvas* ACanvas, const RECT& ABox, TColor Color);

// Lists the painters, the forms painted and waiting, and the painter whose role it is to
// paint forms without a painter of their own; hooks the application's window while it exists.
class TMenuPainterManager : public TPersistent
{
public:
    TMenuPainterManager();
    ~TMenuPainterManager() override;
    std::string ClassName() const override { return "TMenuPainterManager"; }

    void RegisterMenuPainter(TMenuPainter* Painter);
    void UnregisterMenuPainter(TMenuPainter* Painter);
    // The leaving painter gives up the role: its handlers leave the forms it painted, and
    // the next candidate (if any) takes the role and those forms.
    void HandOverSubclassing(TMenuPainter* Leaving);
    // A painter became a candidate for the role (activated, or subclassing allowed again).
    void CandidateChanged(TMenuPainter* Painter);
    void QueueUnpaintedForms();
    void TrackFormNotification(TCustomForm* Form, TOperation Operation);
    bool ManagerWindowHook(TMessage& Message);

    TMenuPainter* RoleHolder() const { return FRoleHolder; }
    const std::vector<TMenuPainter*>& Painters() const { return FPainters; }
    const std::vector<TCustomForm*>& PaintedForms() const { return FPaintedForms; }
    const std::vector<TCustomForm*>& WaitingForms() const { return FWaitingForms; }
    bool Empty() const { return FPainters.empty(); }

    // Private messages of the application's window.
    static constexpr UINT WM_PAINTWAITING = 0xBCB2;
    static constexpr UINT WM_POPUPITEMBORDER = 0xBCB3; // WParam menu, LParam position and RTL
    static constexpr UINT WM_POPUPBORDER = 0xBCB4;     // WParam window, LParam RTL

private:
    static bool IsCandidate(TMenuPainter* Painter);
    static bool OwnsPainter(TCustomForm* Form);
    bool ShouldPaint(TCustomForm* Form) const;
    void Wait(TCustomForm* Form);
    void PaintWaitingForms();

    std::vector<TMenuPainter*> FPainters;
    std::vector<TCustomForm*> FPaintedForms;
    std::vector<TCustomForm*> FWaitingForms;
    TMenuPainter* FRoleHolder = nullptr;
    int FHook = 0;
    int FListener = 0;
    bool FPaintPosted = false;
};

extern TMenuPainterManager* MenuPainterManager;

// A control-bar band: filled with its colour (lighter on true-colour displays) and a grip.
void ControlBarBandPaint(TCanvas* ACanvas, TColor BandColor, const RECT& ARect);
