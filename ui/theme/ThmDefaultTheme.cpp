/*
 * Paints the built-in theme, either through the system's visual styles when they are active or in
 * the classic look made of edges, fills and small polygons. A control passes a canvas, a rectangle
 * and a record of its state; the methods turn these into part and state numbers or into classic
 * drawing, and take their ground colours from what ResetColors last read. Visual-style parts go
 * through DrawStyled, which keeps finished pictures of small parts in a cache shared by all
 * themes; ResetColors empties it on a theme update, because the pictures belong to the old
 * handles. Free functions work out the rectangles of captions, drag handles and close buttons for
 * the painting code. StartThmDefaultTheme supplies the scratch bitmap and caption font, without
 * which drawing still works, uncached and in the canvas's font.
 */
#include "ui/theme/ThmDefaultTheme.h"

#include "framework/Controls.h"
#include "framework/Handles.h"
#include "framework/ImgList.h"
#include "ui/theme/ThmUtils.h"
#include "ui/theme/ThmUxThemes.h"
#include "ui/toolbar/TbrCommon.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

TGdiObject& CaptionFontHolder()
{
    // Empty until StartThmDefaultTheme has run and again after the stop; DrawTextIn takes the
    // resulting null font as the canvas's own.
    static TGdiObject font;
    return font;
}

constexpr TColor clCaptionText = SystemColor(COLOR_CAPTIONTEXT);
constexpr TColor clInactiveCaptionText = SystemColor(COLOR_INACTIVECAPTIONTEXT);

// Visual-style properties read: fill and text colours, content margins.
constexpr int kFillColorProp = 3802;
constexpr int kTextColorProp = 3803;
constexpr int kContentMarginsProp = 3603;

const TThemeEnvironment& Env()
{
    return ThemeEnvironment();
}

// Chooses between the two looks for the whole theme. A single class may still have no handle while
// this is true, so code that asks a class for metrics tests the handle as well.
bool Styled()
{
    return Env().VisualStylesActive;
}

// ---- Visual-style backgrounds, kept ----
//
// Wine's DrawThemeBackground takes some 80 us for a 75 x 23 toolbar button, transparent states
// included. Drawn on a ground of one colour, the same part, state, size and ground always give
// the same pixels: those are kept (16 pictures, round robin, up to 16 384 pixels each, emptied
// on every theme update) and put back with one blit. A ground of more than one colour, a DC
// that cannot be read, or a larger area is drawn directly.
struct TStyledPicture
{
    // Everything but Pixels is the key. Two buttons alike in all but the colour behind them need
    // two slots, because the stored pixels contain that colour.
    HTHEME Theme = nullptr;
    int Part = 0, State = 0, Width = 0, Height = 0;
    uint32_t Ground = 0;
    std::vector<uint32_t> Pixels; // top-down rows; empty: the slot was never filled
};
constexpr int kStyledPictureSlots = 16;
// As many pixels as the 128 by 128 scratch bitmap has, but the sides count too: an area of 200 by
// 20 has only 4000 pixels and is still drawn directly, being wider than the bitmap.
constexpr int kStyledPictureMaxPixels = 16384;

struct TStyledCache
{
    bool Enabled = true;
    std::array<TStyledPicture, kStyledPictureSlots> Slots;
    // The slot to be overwritten next, however recently it was used.
    int Cursor = 0;
    std::unique_ptr<TBitmap> Scratch; // the ground read back, and the picture drawn
};

TStyledCache& StyledCache()
{
    static TStyledCache cache;
    return cache;
}

BITMAPINFO TopDownInfo(int Width, int Height)
{
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = Width;
    // A negative height puts the top row first, the order in which Pixels is filled.
    info.bmiHeader.biHeight = -Height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    return info;
}

// The one colour under Rect in DC, through the scratch bitmap; false when there are more or the
// DC cannot be read.
bool UniformGround(HDC DC, const RECT& Rect, TBitmap& Scratch, uint32_t& Ground)
{
    const int w = Rect.right - Rect.left, h = Rect.bottom - Rect.top;
    // The copy has a second use: when the ground proves uniform, it is left in the scratch bitmap
    // and DrawStyled paints the new picture right on top of it.
    if (!BitBlt(Scratch.Canvas()->Handle(), 0, 0, w, h, DC, Rect.left, Rect.top, SRCCOPY))
        return false;
    // GDI may hold drawing calls back in a batch; the bits are up to date only after a flush.
    GdiFlush();
    const uint32_t* bits = Scratch.Bits();
    // The top byte of a 32-bit pixel carries no colour here and may hold anything, so it is masked
    // out of each comparison.
    Ground = bits[0] & 0xFFFFFF;
    for (int y = 0; y < h; ++y) {
        // Rows lie a full bitmap width apart, not w pixels.
        const uint32_t* row = bits + static_cast<size_t>(y) * Scratch.Width();
        for (int x = 0; x < w; ++x)
            if ((row[x] & 0xFFFFFF) != Ground)
                return false;
    }
    return true;
}

// The class's visual-style background; nothing for a class the system did not open.
void DrawStyled(TVisualStyleClass Class, HDC DC, int Part, int State, const RECT& Rect)
{
    HTHEME h = Env().Handles[Class];
    if (!h)
        return;
    TStyledCache& cache = StyledCache();
    const int w = Rect.right - Rect.left, h2 = Rect.bottom - Rect.top;
    uint32_t ground = 0;
    // The order counts: the size tests come before UniformGround, so that it never reads an empty
    // area or one beyond the scratch bitmap, and its costly read-back is spared when one of them
    // already fails.
    if (!cache.Enabled || !cache.Scratch || w <= 0 || h2 <= 0 || w * h2 > kStyledPictureMaxPixels ||
        w > cache.Scratch->Width() || h2 > cache.Scratch->Height() || !UniformGround(DC, Rect, *cache.Scratch, ground)) {
        VisualStyles().DrawThemeBackground(h, DC, Part, State, &Rect, nullptr);
        return;
    }
    const TStyledPicture* found = nullptr;
    for (const TStyledPicture& p : cache.Slots)
        if (!p.Pixels.empty() && p.Theme == h && p.Part == Part && p.State == State && p.Width == w &&
            p.Height == h2 && p.Ground == ground)
            found = &p;
    if (!found) {
        // Drawn once on the ground, at the same place in the scratch bitmap as in DC.
        TBitmap& scratch = *cache.Scratch;
        const RECT at{0, 0, w, h2};
        VisualStyles().DrawThemeBackground(h, scratch.Canvas()->Handle(), Part, State, &at, nullptr);
        GdiFlush();
        // Slots are taken in turn, so the 17th new picture replaces the first.
        TStyledPicture& slot = cache.Slots[cache.Cursor];
        cache.Cursor = (cache.Cursor + 1) % kStyledPictureSlots;
        slot = {h, Part, State, w, h2, ground, {}};
        slot.Pixels.resize(static_cast<size_t>(w) * h2);
        // Copied row by row because the widths differ: for a picture 75 wide, row 2 starts at
        // pixel 256 of the 128 wide scratch bitmap and at 150 in Pixels.
        for (int y = 0; y < h2; ++y)
            std::copy_n(scratch.Bits() + static_cast<size_t>(y) * scratch.Width(), w, slot.Pixels.begin() + y * w);
        found = &slot;
    }
    BITMAPINFO info = TopDownInfo(w, h2);
    // The picture goes back opaque, ground included, so it may be used only where the ground
    // equals the one it was drawn on.
    SetDIBitsToDevice(DC, Rect.left, Rect.top, w, h2, 0, 0, 0, h2, found->Pixels.data(), &info, DIB_RGB_COLORS);
}

void ClearStyledPictures()
{
    TStyledCache& cache = StyledCache();
    // Fresh slots have empty Pixels, which the lookup skips, so each picture is drawn anew when
    // next needed. The scratch bitmap and the Enabled switch are left alone.
    cache.Slots = {};
    cache.Cursor = 0;
}

// The colour a visual-style class gives for a property of part 0 state 0, or Default when the
// read fails.
TColor StyledColorOr(TVisualStyleClass Class, int Property, TColor Default)
{
    HTHEME h = Env().Handles[Class];
    COLORREF c = 0;
    if (Styled() && h && VisualStyles().GetThemeColor(h, 0, 0, Property, &c) == S_OK)
        return static_cast<TColor>(c & 0xFFFFFF);
    return Default;
}

HDC MeasureDC()
{
    TBitmap* work = SmallWorkBitmap();
    return work ? work->Canvas()->Handle() : nullptr;
}

RECT Offset(RECT R, int Dx, int Dy)
{
    OffsetRect(&R, Dx, Dy);
    return R;
}

RECT Shrunk(RECT R, int Dx, int Dy)
{
    InflateRect(&R, -Dx, -Dy);
    return R;
}

bool Hovered(const TThemeItemInfo& Item)
{
    // True for hvDisabledHot as well, so code that means a live item has to test Enabled too.
    return Item.Hover != hvNone;
}

bool ToolbarStyle(const TThemeItemInfo& Item)
{
    return (Item.Options & ioToolbarStyle) != 0;
}

bool WindowActive(const TThemeItemInfo& Item)
{
    return (Item.Options & ioWindowActive) != 0;
}

// 8-bit text in the system's code page as UTF-16.
std::wstring AnsiToWide(const std::string& S)
{
    // A length of 0 makes MultiByteToWideChar fail, so empty text is answered without it.
    if (S.empty())
        return {};
    // The first call only counts. With the length given, no terminating zero is counted or
    // written.
    const int n = MultiByteToWideChar(CP_ACP, 0, S.data(), static_cast<int>(S.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_ACP, 0, S.data(), static_cast<int>(S.size()), wide.data(), n);
    return wide;
}

// Draws Text in Color with the canvas's font (or Font) on a transparent background: DrawText
// with Format, or top to bottom when Rotated. The DC's colour and background mode are put back.
// The canvas's own font is selected the canvas's way, where it stays until the canvas lets go
// of the DC: selecting a font costs some 20 us under Wine, more than the text itself.
void DrawTextIn(TCanvas* Canvas, const RECT& Rect, const std::string& Text, UINT Format, bool Rotated, TColor Color,
                HFONT Font = nullptr)
{
    HDC dc = Canvas->Handle();
    HGDIOBJ wanted = Font ? static_cast<HGDIOBJ>(Font) : static_cast<HGDIOBJ>(Canvas->Font()->Handle());
    // Measuring an empty text is done for its side effect: the canvas selects its font into the
    // DC. Should the font still not be the current one, it is selected below for this call only.
    if (!Font && GetCurrentObject(dc, OBJ_FONT) != wanted)
        Canvas->TextExtent("");
    std::optional<TSelectObject> font;
    if (GetCurrentObject(dc, OBJ_FONT) != wanted)
        font.emplace(dc, wanted);
    const COLORREF oldColor = SetTextColor(dc, ColorToColorRef(Color));
    const int oldMode = SetBkMode(dc, TRANSPARENT);
    TScopeExit restore([&] {
        SetTextColor(dc, oldColor);
        SetBkMode(dc, oldMode);
    });
    // The rotated text is handed on as bytes; only the horizontal path converts it.
    if (Rotated) {
        DrawVerticalText(dc, Text, Rect, Format);
    } else {
        // Decoded as the system's code page, whatever character set the font declares: the
        // caption font of the non-client metrics need not be a Japanese one.
        RECT r = Rect;
        std::wstring wide = AnsiToWide(Text);
        DrawTextW(dc, wide.data(), static_cast<int>(wide.size()), &r, Format);
    }
}

// A filled triangle in one colour.
void FillTriangle(HDC DC, const POINT (&P)[3], TColor Color)
{
    // The 2 is one less than the number of points. The polyline calls in this file count the same
    // way: 5 for six points, 6 for seven.
    DrawColorPolygon(DC, P, 2, Color, Color);
}

// Draws a glyph in Color, or embossed (clBtnHighlight one pixel down and right, then
// clBtnShadow) when Disabled.
template <typename F>
void DrawMaybeEmbossed(bool Disabled, TColor Color, F Draw)
{
    if (Disabled) {
        // The highlight goes first, so the shadow copy covers it where the two overlap. Draw
        // receives the offset in pixels and the colour.
        Draw(1, clBtnHighlight);
        Draw(0, clBtnShadow);
    } else {
        Draw(0, Color);
    }
}

// The 7 x 7 cross of close buttons.
constexpr uint16_t kCrossGlyph[8] = {0xC6, 0x6C, 0x38, 0x10, 0x38, 0x6C, 0xC6, 0};

// The close button of a tool window's caption, docked or floating: State bit 1 hot, bit 2 pushed.
void PaintSmallCloseButton(HDC DC, RECT Button, int State)
{
    const bool hot = (State & 2) != 0, pushed = (State & 4) != 0;
    // Pushed outranks hot in both looks. At rest the classic button is only the cross, without an
    // edge.
    if (Styled())
        DrawStyled(vsToolbar, DC, 1, pushed ? 3 : hot ? 2 : 1, Button);
    else if (pushed)
        DrawEdge(DC, &Button, BDR_SUNKENOUTER, BF_RECT);
    else if (hot)
        DrawEdge(DC, &Button, BDR_RAISEDINNER, BF_RECT);
    PaintGlyph(DC, pushed ? Offset(Button, 1, 1) : Button, 7, clBtnText, kCrossGlyph, 7);
}
// Double chevrons, pointing right (8 x 5) and down (5 x 8).
constexpr uint16_t kChevronRight[8] = {0x90, 0x48, 0x24, 0x48, 0x90, 0, 0, 0};
constexpr uint16_t kChevronDown[8] = {0x88, 0x50, 0x20, 0x88, 0x50, 0x20, 0, 0};

// A small arrow of a spin button as one polyline, pointing up or down, around (X, Y).
void DrawSpinArrow(HDC DC, int X, int Y, bool Up, TColor Color)
{
    // Around (10, 10) an up arrow has its base from x 8 to 12 on row 11, narrows on row 10 and
    // ends on row 9; s = -1 mirrors the rows for a down arrow.
    const int s = Up ? 1 : -1;
    const POINT p[] = {{X - 2, Y + s}, {X + 2, Y + s}, {X + 1, Y}, {X - 1, Y}, {X, Y - s}, {X + 1, Y - s}};
    DrawColorPolyline(DC, p, 5, Color);
}

// Which edit-button state a visual style shows: disabled 4, pushed 3, hot 2, normal 1.
int EditButtonState(int State, bool Pushed)
{
    // Disabled outranks pushed, and pushed outranks hot. Pushed is a parameter of its own because
    // the halves of a spin button share the other two bits but are pressed separately.
    if (State & ebsDisabled)
        return 4;
    if (Pushed)
        return 3;
    if (State & ebsHot)
        return 2;
    return 1;
}

// The classic frame of an edit button: sunken when pushed, raised when hot, else a window frame.
void ClassicEditButtonFrame(HDC DC, RECT R, bool Pushed, bool Hot)
{
    if (Pushed)
        DrawEdge(DC, &R, BDR_SUNKENOUTER, BF_RECT);
    else if (Hot)
        DrawEdge(DC, &R, BDR_RAISEDINNER, BF_RECT);
    else
        FrameRectColor(DC, R, clWindow, false);
}

bool GradientCaptions()
{
    BOOL on = FALSE;
    // A system that does not know the setting fails the call, which counts as no gradient.
    return SystemParametersInfoA(SPI_GETGRADIENTCAPTIONS, 0, &on, 0) && on;
}

} // namespace

bool IsMenuBarView(int32_t ViewKind)
{
    // Both bits have to be present. A test for nonzero would already accept a toolbar that is no
    // menu bar; the next two functions compare with the full mask for the same reason.
    return (ViewKind & (vkToolbar | vkMenuBar)) == (vkToolbar | vkMenuBar);
}

bool IsButtonLookView(int32_t ViewKind)
{
    return (ViewKind & (vkToolbar | vkButtonLook)) == (vkToolbar | vkButtonLook);
}

bool IsPopupMenuItem(const TThemeItemInfo& Item)
{
    // An item with ioToolbarStyle is left out even inside a popup menu, and so is coloured and
    // drawn as a toolbar item.
    return (Item.ViewKind & (vkPopup | vkMenuPopup)) == (vkPopup | vkMenuPopup) && !ToolbarStyle(Item);
}

int DragHandleSizeOf(const TThemeToolWindowFrame& Frame)
{
    // A close button needs 14 pixels whatever the handle style, even with no handle at all.
    if (Frame.CloseButtonState & 1)
        return 14;
    switch (Frame.DragHandleStyle) {
    case kDragHandleDouble:
        return 9;
    case kDragHandleSingle:
        return 6;
    default:
        return 0;
    }
}

RECT ToolWindowCloseButtonRect(const RECT& Rect, const TThemeToolWindowFrame& Frame)
{
    const RECT inner = Shrunk(Rect, Frame.BorderSize.x, Frame.BorderSize.y);
    // With a close button the strip is 14 wide, which gives a square of 12 in the styled look and
    // 11 in the classic one. Without the button the side can come out negative, so callers test
    // bit 0 of CloseButtonState first.
    const int side = DragHandleSizeOf(Frame) - 1 - (Styled() ? 1 : 2);
    if (Frame.Vertical)
        return RECT{inner.right - side, inner.top, inner.right, inner.top + side};
    return RECT{inner.left, inner.top, inner.left + side, inner.top + side};
}

RECT FloatingCaptionRect(const RECT& Rect, const TThemeFloatingFrame& Frame)
{
    const int top = Rect.top + Frame.BorderSize.y;
    // One row short of the system's caption height. With a border of 3 and a height of 17 the
    // caption covers rows 3 to 18 and the client starts at 20; the classic frame draws its
    // dividing line on row 19.
    return RECT{Rect.left + Frame.BorderSize.x, top, Rect.right - Frame.BorderSize.x,
                top + GetSystemMetrics(SM_CYSMCAPTION) - 1};
}

RECT FloatingCloseButtonRect(const RECT& Rect, const TThemeFloatingFrame& Frame)
{
    const RECT caption = FloatingCaptionRect(Rect, Frame);
    // A square as high as the caption, flush with its right end.
    const int side = caption.bottom - caption.top;
    return RECT{caption.right - side, caption.top, caption.right, caption.bottom};
}

// ---- Life and colours ---------------------------------------------------------------------

TThmDefaultTheme::TThmDefaultTheme(const std::string& Name) : TThmTheme(Name)
{
    AddThemeListener(this);
    // Reads the colours at once, so the theme can answer before any notification has come.
    ResetColors();
}

TThmDefaultTheme::~TThmDefaultTheme()
{
    RemoveThemeListener(this);
}

void TThmDefaultTheme::Dispatch(TMessage& Message)
{
    // The change of the active theme, announced by other codes, leaves these colours alone: they
    // come from the system's style.
    if (Message.Msg == WM_THEMENOTIFY && Message.WParam == tcThemeUpdate)
        ResetColors();
}

void TThmDefaultTheme::ResetColors()
{
    // The handles were opened again: what they drew goes.
    ClearStyledPictures();
    FToolbarColor = StyledColorOr(vsToolbar, kFillColorProp, clBtnFace);
    FToolbarFontColor = StyledColorOr(vsToolbar, kTextColorProp, clBtnText);
    FStatusBarColor = StyledColorOr(vsStatus, kFillColorProp, clBtnFace);
    // Derived from the toolbar colour and therefore computed after it.
    FDockPanelColor = NearestBlend(FToolbarColor, clWindow, 64);
}

// ---- Colours and metrics ------------------------------------------------------------------

POINT TThmDefaultTheme::ImageOffsetOf(TCanvas*, const TThemeItemInfo& Item, TImageList*)
{
    return (Item.Pushed || Item.Checked) ? POINT{1, 1} : POINT{0, 0};
}

TColor TThmDefaultTheme::ItemColorOf(const TThemeItemInfo& Item)
{
    // Agrees with PaintMenuItemHighlight, which fills a hot menu item with clHighlight.
    if (Hovered(Item) && IsPopupMenuItem(Item) && !Styled())
        return clHighlight;
    return ViewColorOf(Item.ViewKind);
}

TColor TThmDefaultTheme::ItemTextColorOf(const TThemeItemInfo& Item)
{
    if (!Item.Enabled)
        return clGrayText;
    const bool menuBar = IsMenuBarView(Item.ViewKind);
    const bool inactiveMenuBar = menuBar && !WindowActive(Item);
    // Menu items, and the menu bar when menus are flat, are highlighted by a clHighlight fill, so
    // their hovered text has to be clHighlightText to stay readable. Toolbar items get a button
    // face instead and keep clBtnText.
    if (!ToolbarStyle(Item) || (menuBar && Env().FlatMenus)) {
        if (Hovered(Item))
            return clHighlightText;
        return inactiveMenuBar ? clGrayText : Env().MenuTextColor;
    }
    return inactiveMenuBar ? clGrayText : clBtnText;
}

TColor TThmDefaultTheme::ItemImageBackColor(const TThemeItemInfo& Item)
{
    const bool flat = Env().FlatMenus;
    // The answer has to match the ground really painted, since PaintItemImage judges by it whether
    // the image stands on a dark colour. A hovered flat menu bar item is filled with clHighlight,
    // and a hovered flat menu item has FToolbarColor in its image strip.
    if (flat && Hovered(Item) && IsMenuBarView(Item.ViewKind))
        return clHighlight;
    if (flat && ((Item.ViewKind & (vkPopup | vkMenuColorPopup)) == (vkPopup | vkMenuColorPopup) ||
                 (Hovered(Item) && IsPopupMenuItem(Item))))
        return FToolbarColor;
    return ViewColorOf(Item.ViewKind);
}

void TThmDefaultTheme::GetMarginsById(int Id, TThemeMargins& Margins)
{
    Margins = {};
    switch (Id) {
    case 1: {
        // The order is left, right, top, bottom, as the assignments from the system's answers
        // show. An unknown Id keeps the zeros set above.
        Margins = {2, 2, 2, 2};
        HTHEME h = Env().Handles[vsToolbar];
        MARGINS m{};
        // The call zeroes its output when it fails: only an answer overrides.
        if (Styled() && h && VisualStyles().GetThemeMargins(h, MeasureDC(), 1, 2, kContentMarginsProp, nullptr, &m) == S_OK)
            Margins = {m.cxLeftWidth, m.cxRightWidth, m.cyTopHeight, m.cyBottomHeight};
        break;
    }
    case 2:
        Margins = {0, 0, 2, 2};
        break;
    case 3: {
        Margins = {1, 3, 1, 1};
        HTHEME h = Env().Handles[vsStatus];
        const RECT whole{0, 0, 100, 100};
        RECT content{};
        if (Styled() && h &&
            VisualStyles().GetThemeBackgroundContentRect(h, MeasureDC(), 1, 0, &whole, &content) == S_OK)
            Margins = {content.left - whole.left, whole.right - content.right, content.top - whole.top,
                       whole.bottom - content.bottom};
        break;
    }
    default:
        break;
    }
}

int TThmDefaultTheme::GetReservedCode()
{
    return 1;
}

void TThmDefaultTheme::ViewBorderOf(int32_t ViewKind, POINT& Border)
{
    // Popups and other views are settled first; vkFloating and vkResizable count only for toolbars
    // and dock panels.
    if (!(ViewKind & (vkToolbar | vkDockPanel))) {
        if ((ViewKind & (vkPopup | vkWindowColorPopup)) == (vkPopup | vkWindowColorPopup))
            Border = {1, 1};
        else if (ViewKind & vkPopup)
            Border = {3, 3};
        else
            Border = {0, 0};
        return;
    }
    if (!(ViewKind & vkFloating)) {
        Border = {2, 2};
        return;
    }
    if (ViewKind & vkResizable)
        Border = {GetSystemMetrics(SM_CXFRAME), GetSystemMetrics(SM_CYFRAME)};
    else
        Border = {GetSystemMetrics(SM_CXFIXEDFRAME), GetSystemMetrics(SM_CYFIXEDFRAME)};
}

TColor TThmDefaultTheme::ViewColorOf(int32_t ViewKind)
{
    // The order of the tests decides when bits are combined: toolbar goes before popup, and within
    // a popup the menu bit goes before those that name a colour. Kind 0 ends at clBtnFace.
    if (ViewKind & vkToolbar)
        return FToolbarColor;
    if (ViewKind & vkPopup) {
        if (ViewKind & vkMenuPopup)
            return Env().MenuColor;
        if (ViewKind & vkWindowColorPopup)
            return clWindow;
        if (ViewKind & vkToolbarColorPopup)
            return FToolbarColor;
        if (ViewKind & vkMenuColorPopup)
            return Env().MenuColor;
        return FToolbarColor;
    }
    if (ViewKind & vkDockPanel)
        return FDockPanelColor;
    if (ViewKind & vkStatusBar)
        return FStatusBarColor;
    return clBtnFace;
}

void TThmDefaultTheme::ViewMarginsOf(int32_t ViewKind, TThemeMargins& Margins)
{
    if ((ViewKind & (vkToolbar | vkFloating)) == (vkToolbar | vkFloating))
        Margins = {4, 4, 2, 1};
    else
        Margins = {};
}

int TThmDefaultTheme::GetIntegerMetric(int Index)
{
    switch (Index) {
    case 10: {
        HTHEME h = Env().Handles[vsToolbar];
        SIZE size{};
        // Two pixels are added to the width the style reports, so a part 13 wide answers 15.
        // Without a style or on a failed call the fixed 11 stands.
        if (Styled() && h && VisualStyles().GetThemePartSize(h, MeasureDC(), 4, 1, nullptr, TS_TRUE, &size) == S_OK)
            return size.cx + 2;
        return 11;
    }
    case 20:
        return 8;
    case 21:
        return 3;
    // PaintMenuItemFace leaves this many pixels between the image strip and the highlight.
    case 32:
        return 1;
    case 33:
    case 34:
    case 36:
        return 2;
    case 37:
        return 4;
    case 50:
        return 6;
    // DrawEditFrame insets the field by this much on each side, so it has to fit the border
    // PaintEditBorder draws.
    case 60:
        return 2;
    case 61:
        return 2;
    case 62:
        return 1;
    case 65:
        return 13;
    case 66:
        return 0;
    default:
        // Marks an index this theme has no number for, to be told apart from a real 0 such as that
        // of 66.
        return -1;
    }
}

bool TThmDefaultTheme::GetBooleanMetric(int Index)
{
    // Metrics 6 and 7 are false as well, so TThmToolWindow lets a dock's background show through
    // its frame and client area.
    return Index == 5 && Styled();
}

// ---- What the controls paint -------------------------------------------------------------

void TThmDefaultTheme::PaintBackground(TCanvas* Canvas, const RECT&, const RECT& Rect, const RECT& ClipRect,
                                       TColor Color, bool Transparent, int32_t)
{
    // The caller has already drawn the ground, for instance the dock's pattern, and a fill would
    // cover it.
    if (Transparent)
        return;
    RECT r;
    // IntersectRect answers false when the two do not meet, and nothing is painted.
    if (IntersectRect(&r, &Rect, &ClipRect))
        FillRectColor(Canvas->Handle(), r, Color);
}

void TThmDefaultTheme::PaintButtonFace(TCanvas* Canvas, const RECT& Rect, const TThemeItemInfo& Item)
{
    HDC dc = Canvas->Handle();
    const bool hot = IsItemHot(Item);
    const bool menuBar = IsMenuBarView(Item.ViewKind);
    const bool buttonLook = IsButtonLookView(Item.ViewKind);
    const bool flat = Env().FlatMenus;
    const bool down = Item.Enabled && (Item.Pushed || Item.Checked);
    RECT r = Rect;

    // Three looks follow. Visual styles serve all but menu bars; edges drawn by hand serve the
    // classic look and a menu bar without flat menus; a flat menu bar gets only the fill at the
    // end.
    if (Styled() && !menuBar) {
        int state;
        if (Item.Enabled)
            state = Item.Pushed ? 3 : (Item.Checked && Hovered(Item)) ? 6 : Item.Checked ? 5 : Hovered(Item) ? 2 : 1;
        else
            state = Item.Hover == hvDisabledHot ? 2 : 4;
        // The part is the split part plus one, so drawing depends on the numeric values of the
        // split part constants.
        const int part = Item.SplitPart + 1;
        HTHEME h = Env().Handles[vsToolbar];
        if (h && (buttonLook || (Item.Options & ioShowFrame))) {
            RECT regionRect = r;
            // The outline reaches one column further left, onto the neighbouring main part, so the
            // two share one dividing line.
            if (Item.SplitPart == spDropDown)
                --regionRect.left;
            TGdiObject region;
            // On success the system hands over a new region that the receiver has to delete; the
            // TGdiObject does that on leaving the block.
            if (VisualStyles().GetThemeBackgroundRegion(h, dc, part, 2, &regionRect,
                                                        reinterpret_cast<HRGN*>(region.Put())) == S_OK &&
                region) {
                const HRGN rgn = static_cast<HRGN>(region.Get());
                // An item that is here for ioShowFrame alone gets just the outline. Both are drawn
                // before the styled face, which goes on top.
                if (buttonLook || !(Item.Options & ioShowFrame)) {
                    TGdiObject fill(NewColorBrush(FToolbarColor));
                    FillRgn(dc, rgn, static_cast<HBRUSH>(fill.Get()));
                }
                TGdiObject frame(NewColorBrush(clBtnShadow));
                FrameRgn(dc, rgn, static_cast<HBRUSH>(frame.Get()), 1, 1);
            }
        }
        DrawStyled(vsToolbar, dc, part, state, r);
        return;
    }

    if (!(menuBar && flat)) {
        if (Item.SplitPart == spDropDown && !Styled())
            r.right -= 2;
        if (flat && (down || hot))
            FillRectColor(dc, r, FToolbarColor);
        if (buttonLook) {
            UINT flags = BF_RECT | BF_MIDDLE | BF_ADJUST;
            // Only a hot, enabled button that is neither pushed nor checked stands out in relief;
            // the rest get flat edges.
            if (!(hot && Item.Enabled && !Item.Pushed && !Item.Checked))
                flags |= BF_FLAT;
            // The main part of a split button at rest draws its right edge one column further out.
            // BF_ADJUST has moved r inwards by the time the column is taken back, so r ends up as
            // the interior.
            const bool widen = Item.SplitPart == spMain && !hot && !Item.Pushed;
            if (widen)
                ++r.right;
            DrawEdge(dc, &r, EDGE_RAISED, flags);
            if (widen)
                --r.right;
            if (Item.Checked && Item.Enabled && !Hovered(Item))
                FillDithered(dc, r, FToolbarColor, clBtnHighlight);
        } else if (down) {
            // BF_ADJUST shrinks r to what lies inside the edge, which keeps the dither and the
            // drop-down arrow clear of it.
            DrawEdge(dc, &r, BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
            if (!Item.Pushed && !Hovered(Item))
                FillDithered(dc, r, FToolbarColor, clBtnHighlight);
        } else if (hot || (Item.Options & ioShowFrame)) {
            DrawEdge(dc, &r, BDR_RAISEDINNER, BF_RECT);
        }
        // The visual-style path has returned before this, leaving the look of the drop-down part
        // to the style.
        if (Item.SplitPart == spDropDown)
            PaintDropDownGlyph(Canvas, r, Item);
        return;
    }

    // A flat menu bar item has no edge; the fill alone shows it as hot or open, and
    // ItemTextColorOf answers clHighlightText to suit a hovered one.
    if (down || hot)
        FillRectColor(dc, r, clHighlight);
}

void TThmDefaultTheme::PaintItemCaption(TCanvas* Canvas, const RECT& Rect, const TThemeItemInfo& Item,
                                        const std::string& Caption, UINT Format, bool Rotated)
{
    TColor color = Canvas->Font()->Color();
    // A font colour of clNone leaves the choice to the theme; any other colour is kept, except for
    // the classic disabled look below.
    if (color == clNone)
        color = ItemTextColorOf(Item);
    RECT r = Rect;
    // A disabled menu item under the mouse gets its text once, in plain colour, with neither shift
    // nor embossing.
    const bool menuStyleDisabledHot = !Item.Enabled && !ToolbarStyle(Item) && Item.Hover == hvDisabledHot;
    if (!menuStyleDisabledHot) {
        // The text moves with the pressed face. A flat menu bar item has no face to be pressed, so
        // its text stays put.
        if (Item.Enabled && ToolbarStyle(Item) && (Item.Pushed || Item.Checked) &&
            !(IsMenuBarView(Item.ViewKind) && Env().FlatMenus))
            OffsetRect(&r, 1, 1);
        // The classic disabled look: a light copy one pixel down and right, then the text itself
        // in clBtnShadow over it.
        if (!Item.Enabled && !Styled()) {
            DrawTextIn(Canvas, Offset(r, 1, 1), Caption, Format, Rotated, clBtnHighlight);
            color = clBtnShadow;
        }
    }
    DrawTextIn(Canvas, r, Caption, Format, Rotated, color);
}

void TThmDefaultTheme::PaintDropDownGlyph(TCanvas* Canvas, const RECT& Rect, const TThemeItemInfo& Item)
{
    HDC dc = Canvas->Handle();
    // In a rectangle 10 wide and 20 high the centre comes to (5, 9), and the arrow runs from (3,
    // 9) and (7, 9) down to (5, 11). The one row taken off centres its small height.
    int x = (Rect.left + Rect.right) / 2, y = (Rect.top + Rect.bottom) / 2 - 1;
    // The arrow moves with a pressed button, but stays where it is in a separate drop-down part.
    if ((Item.Pushed || Item.Checked) && Item.SplitPart != spDropDown) {
        ++x;
        ++y;
    }
    const TColor color = ToolbarStyle(Item) ? Env().MenuTextColor : clBtnText;
    DrawMaybeEmbossed(!Item.Enabled, color, [&](int d, TColor c) {
        const int cx = x + d, cy = y + d;
        // In a vertical toolbar the arrow points left instead of down.
        if (Item.Vertical)
            FillTriangle(dc, {{cx, cy + 2}, {cx, cy - 2}, {cx - 2, cy}}, c);
        else
            FillTriangle(dc, {{cx - 2, cy}, {cx + 2, cy}, {cx, cy + 2}}, c);
    });
}

void TThmDefaultTheme::PaintItemImage(TCanvas* Canvas, const RECT& Rect, const TThemeItemInfo& Item,
                                      TImageList* ImageList, int ImageIndex)
{
    if (!ImageList)
        return;
    RECT r = Rect;
    if (Item.Pushed || Item.Checked)
        OffsetRect(&r, 1, 1);
    const bool popupMenuItem = IsPopupMenuItem(Item);
    const bool flat = Env().FlatMenus;
    // Plain drawing serves classic toolbars and all menus that are not flat. Styled toolbar images
    // and flat menus, even with visual styles off, go on to the shadowed, blended or contrast
    // drawing below.
    if ((!Styled() && !(popupMenuItem && flat)) || (popupMenuItem && !flat)) {
        ImageList->Draw(Canvas, r.left, r.top, ImageIndex, Item.Enabled != 0);
        return;
    }
    if (!Item.Enabled) {
        DrawImageShadowed(Canvas, r, ImageList, 0, ImageIndex);
        return;
    }
    const bool darkBack = ColorIsDark(ItemImageBackColor(Item), 100);
    // An image at rest is softened only where that stays legible: on a light ground, with a button
    // face that is not white and enough colours. Hovered, pushed and checked images are drawn in
    // full.
    if (!Item.Checked && !Item.Pushed && !Hovered(Item) && !darkBack && !Env().BtnFaceIsWhite && !Env().LowColor)
        DrawImageBlended(Canvas, r, ImageList, 178, clWindow, ImageIndex);
    else
        DrawImageContrast(Canvas, r, ImageList, darkBack && !popupMenuItem, ImageIndex);
}

void TThmDefaultTheme::DrawEditFrame(TCanvas* Canvas, const RECT& Rect, const TThemeItemInfo& Item,
                                     const TThemeEditInfo& EditInfo)
{
    PaintEditBorder(Canvas, Rect, Item);
    const int inset = GetIntegerMetric(60);
    const RECT shrunk = Shrunk(Rect, inset, inset);
    RECT inner = shrunk;
    // The fill runs two pixels under the button's rectangle. For a field 100 wide with a 13 pixel
    // button, the button starts at 85 and the fill ends at 87, just where the classic button
    // begins after its own two-pixel gap.
    if (EditInfo.RightButtonWidth > 0)
        inner.right -= EditInfo.RightButtonWidth - 2;
    if (Item.Enabled)
        FillRectColor(Canvas->Handle(), inner, clWindow);
    if (EditInfo.RightButtonWidth >= 1) {
        RECT button = shrunk;
        button.left = button.right - EditInfo.RightButtonWidth;
        DrawEditButton(Canvas, button, Item, EditInfo.RightButton);
    }
}

void TThmDefaultTheme::PaintEditBorder(TCanvas* Canvas, const RECT& Rect, const TThemeItemInfo& Item)
{
    HDC dc = Canvas->Handle();
    const bool buttonLook = IsButtonLookView(Item.ViewKind);
    const bool lit = Item.Pushed || Item.Checked || IsItemHot(Item);
    RECT r = Rect;
    // The styled and the plain classic border go on to the clWindow frame at the end; the button
    // look is complete by itself and returns early.
    if (Styled()) {
        RECT ring = Shrunk(r, 1, 1);
        FrameRectColor(dc, ring, buttonLook ? clBtnShadow : FToolbarColor, false);
        if (lit || (Item.Options & ioShowFrame))
            DrawStyled(vsComboBox, dc, 0, 0, r);
        InflateRect(&r, -2, -2);
    } else if (buttonLook) {
        if (lit) {
            DrawEdge(dc, &r, EDGE_SUNKEN, BF_RECT);
        } else {
            InflateRect(&r, -1, -1);
            DrawEdge(dc, &r, BDR_SUNKENOUTER, BF_RECT | BF_FLAT);
        }
        return;
    } else {
        if (lit || (Item.Options & ioShowFrame))
            DrawEdge(dc, &r, BDR_SUNKENOUTER, BF_RECT);
        InflateRect(&r, -1, -1);
        FrameRectColor(dc, r, FToolbarColor, true);
    }
    FrameRectColor(dc, r, clWindow, false);
}

void TThmDefaultTheme::DrawEditButton(TCanvas* Canvas, const RECT& Rect, const TThemeItemInfo& Item,
                                      const TThemeEditButton& Button)
{
    HDC dc = Canvas->Handle();
    const bool disabled = (Button.State & ebsDisabled) != 0;
    const bool hot = (Button.State & ebsHot) != 0;
    const bool pushed = (Button.State & ebsPushed) != 0;
    RECT r = Rect;
    if (Button.Kind != ebDropDown && Button.Kind != ebSpin)
        return;
    if (Styled()) {
        // A hot button grows by a pixel on each side, over the border around it.
        if (hot)
            InflateRect(&r, 1, 1);
        if (Button.Kind == ebDropDown) {
            DrawStyled(vsComboBox, dc, 1, EditButtonState(Button.State, pushed), r);
        } else {
            // The halves meet without a gap: from 0 to 21 the middle is 10, so the lower half
            // takes the odd row. Hot and disabled apply to both, pushed to each by its own bit.
            const int middle = (r.top + r.bottom) / 2;
            DrawStyled(vsSpin, dc, 1, EditButtonState(Button.State, pushed), RECT{r.left, r.top, r.right, middle});
            DrawStyled(vsSpin, dc, 2, EditButtonState(Button.State, (Button.State & ebsLowerPushed) != 0),
                       RECT{r.left, middle, r.right, r.bottom});
        }
        return;
    }
    const bool buttonLook = IsButtonLookView(Item.ViewKind);
    const bool anyPushed = pushed || (Button.Kind == ebSpin && (Button.State & ebsLowerPushed));
    // Sets the button off from the text by two columns; the dividing line stands in the second of
    // them.
    r.left += 2;
    if (!disabled) {
        if (buttonLook)
            FillRectColor(dc, r, clBtnFace);
        const TColor line = (anyPushed || hot) ? FToolbarColor : buttonLook ? clBtnShadow : clWindow;
        DrawColorLine(dc, r.left - 1, r.top, r.left - 1, r.bottom + ((anyPushed || hot) ? 1 : 0), line);
    }
    if (Button.Kind == ebDropDown) {
        if (!disabled)
            ClassicEditButtonFrame(dc, r, pushed, hot);
        // Item describes the whole edit. The copy takes the button's own state, so the arrow
        // shifts and is embossed with the button and not with the field.
        TThemeItemInfo glyph = Item;
        glyph.Enabled = !disabled;
        glyph.Pushed = pushed;
        glyph.Checked = 0;
        glyph.SplitPart = spPlain;
        glyph.Vertical = 0;
        PaintDropDownGlyph(Canvas, r, glyph);
        return;
    }
    const int middle = (r.top + r.bottom) / 2;
    const RECT halves[2] = {{r.left, r.top, r.right, middle}, {r.left, middle, r.right, r.bottom}};
    const bool halfPushed[2] = {pushed, (Button.State & ebsLowerPushed) != 0};
    const TColor color = ToolbarStyle(Item) ? Env().MenuTextColor : clBtnText;
    for (int i = 0; i < 2; ++i) {
        if (!disabled)
            ClassicEditButtonFrame(dc, halves[i], halfPushed[i], hot);
        const int x = (halves[i].left + halves[i].right) / 2, y = (halves[i].top + halves[i].bottom) / 2;
        DrawMaybeEmbossed(disabled, color, [&](int d, TColor c) { DrawSpinArrow(dc, x + d, y + d, i == 0, c); });
    }
}

void TThmDefaultTheme::PaintDockBackground(TCanvas* Canvas, const RECT&, const RECT& DockRect, int Position)
{
    // Without visual styles nothing is painted, and the dock keeps whatever ground it has.
    if (!Styled())
        return;
    RECT r = DockRect;
    // For these two positions the background is drawn one row taller than the dock, so its last
    // row falls below DockRect.
    if (Position == 3 || Position == 4)
        ++r.bottom;
    DrawStyled(vsRebar, Canvas->Handle(), 0, 0, r);
}

void TThmDefaultTheme::PaintToolWindowFrame(TCanvas* Canvas, const RECT& Rect, const TThemeToolWindowFrame& Frame)
{
    HDC dc = Canvas->Handle();
    // The caller has set the brush. Its style decides whether this covers a dock pattern drawn
    // before or leaves it visible.
    Canvas->FillRect(Rect);
    if (Frame.BorderStyle == bsSingle) {
        RECT r = Rect;
        if (Styled())
            Paint3DFrame(dc, r, Lighten(Frame.EffectiveColor, 24), Lighten(Frame.EffectiveColor, -32), true);
        else
            DrawEdge(dc, &r, BDR_RAISEDINNER, BF_RECT | BF_ADJUST);
    }
    // A window that cannot be dragged shows neither handle nor close button.
    if (!Frame.AllowDrag)
        return;
    const int size = DragHandleSizeOf(Frame);
    const bool closeButton = (Frame.CloseButtonState & 1) != 0;
    const RECT inner = Shrunk(Rect, Frame.BorderSize.x, Frame.BorderSize.y);
    // The strip across the window's length: at the top of a vertical window, else at the left.
    RECT strip = inner;
    if (Frame.Vertical)
        strip.bottom = strip.top + size;
    else
        strip.right = strip.left + size;
    if (Frame.DragHandleStyle != kDragHandleNone) {
        RECT grip = strip;
        // The close button takes one end of the strip, the right one in a vertical window and the
        // top one otherwise. The grip has to start or stop two pixels away from it.
        const RECT close = closeButton ? ToolWindowCloseButtonRect(Rect, Frame) : RECT{};
        if (Styled()) {
            // Six pixels across, centred, along the strip beside the close button.
            if (Frame.Vertical) {
                // A strip of 14 leaves 4 pixels on either side of the grip, one of 9 leaves 1
                // before and 2 after, and one of 6 none.
                grip.top += (size - 6) / 2;
                grip.bottom = grip.top + 6;
                grip.left += 2;
                grip.right = (closeButton ? close.left : grip.right) - 2;
                DrawStyled(vsRebar, dc, 2, 1, grip);
            } else {
                grip.left += (size - 6) / 2;
                grip.right = grip.left + 6;
                grip.top = (closeButton ? close.bottom : grip.top) + 2;
                grip.bottom -= 2;
                DrawStyled(vsRebar, dc, 1, 1, grip);
            }
        } else {
            const int bars = Frame.DragHandleStyle == kDragHandleDouble ? 2 : 1;
            // Centres bars of 3 pixels each: a double handle in a strip of 9 has them at 1 and 4,
            // and beside a close button, in a strip of 14, at 4 and 7.
            const int across = (size - 3 * bars) / 2;
            for (int b = 0; b < bars; ++b) {
                RECT bar;
                if (Frame.Vertical) {
                    const int y = strip.top + across + 3 * b;
                    bar = {strip.left + 2, y, (closeButton ? close.left : strip.right) - 2, y + 3};
                } else {
                    const int x = strip.left + across + 3 * b;
                    bar = {x, (closeButton ? close.bottom : strip.top) + 2, x + 3, strip.bottom - 2};
                }
                // In a very short window the margins and the close button can use up the whole
                // length, which turns the rectangle inside out.
                if (bar.right <= bar.left || bar.bottom <= bar.top)
                    continue;
                DrawEdge(dc, &bar, BDR_RAISEDINNER, BF_RECT);
                // One corner pixel of the edge is set to the highlight by hand. SetPixel takes a
                // plain RGB value, so the system colour is resolved first.
                const TColor highlight = ColorToRGB(clBtnHighlight);
                if (Frame.Vertical)
                    ::SetPixel(dc, bar.right - 1, bar.top, static_cast<COLORREF>(highlight));
                else
                    ::SetPixel(dc, bar.left, bar.bottom - 1, static_cast<COLORREF>(highlight));
            }
        }
    }
    if (!closeButton)
        return;
    RECT button = ToolWindowCloseButtonRect(Rect, Frame);
    PaintSmallCloseButton(dc, button, Frame.CloseButtonState);
}

void TThmDefaultTheme::PaintFloatingFrame(TCanvas* Canvas, const RECT& Rect, const TThemeFloatingFrame& Frame)
{
    HDC dc = Canvas->Handle();
    const int bx = Frame.BorderSize.x, by = Frame.BorderSize.y;
    const int captionHeight = Frame.ShowCaption ? GetSystemMetrics(SM_CYSMCAPTION) : 0;
    // Without a caption the height is 0 and the client begins directly below the border.
    const RECT client{Rect.left + bx, Rect.top + by + captionHeight, Rect.right - bx, Rect.bottom - by};
    const RECT caption = FloatingCaptionRect(Rect, Frame);
    const RECT close = FloatingCloseButtonRect(Rect, Frame);
    const bool closeShown = (Frame.CloseButtonState & 1) != 0;
    const bool closeHot = (Frame.CloseButtonState & 2) != 0;
    const bool closePushed = (Frame.CloseButtonState & 4) != 0;

    if (Styled()) {
        const int state = Frame.Active ? 1 : 2;
        // RedrawParts is a bit mask: 1 the frame, 2 the caption, 4 the close button. The frame's
        // top piece reaches down to the client and covers the caption area, so text and button
        // have to come after it.
        if (Frame.RedrawParts & 1) {
            DrawStyled(vsWindow, dc, 12, state, RECT{Rect.left, Rect.bottom - by, Rect.right, Rect.bottom});
            DrawStyled(vsWindow, dc, 2, state, RECT{Rect.left, Rect.top, Rect.right, client.top});
            DrawStyled(vsWindow, dc, 10, state, RECT{Rect.left, client.top, client.left, client.bottom});
            DrawStyled(vsWindow, dc, 11, state, RECT{client.right, client.top, Rect.right, client.bottom});
        }
        if ((Frame.RedrawParts & 2) && Frame.ShowCaption) {
            RECT text = caption;
            text.left += 2;
            if (closeShown)
                text.right = close.left - 2;
            DrawTextIn(Canvas, text, Frame.Caption, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX,
                       false, Frame.Active ? clCaptionText : clInactiveCaptionText, DefaultThemeCaptionFont());
        }
        if ((Frame.RedrawParts & 4) && closeShown && Frame.ShowCaption)
            DrawStyled(vsWindow, dc, 19, closePushed ? 3 : closeHot ? 2 : 1, close);
        return;
    }

    if (Frame.RedrawParts & 1) {
        const int saved = SaveDC(dc);
        // BF_MIDDLE would fill the client area as well, so that is clipped out; restoring the DC
        // brings it back.
        ExcludeClipRect(dc, client.left, client.top, client.right, client.bottom);
        RECT r = Rect;
        DrawEdge(dc, &r, EDGE_RAISED, BF_RECT | BF_MIDDLE);
        RestoreDC(dc, saved);
    }
    const bool gradient = GradientCaptions();
    if ((Frame.RedrawParts & 2) && Frame.ShowCaption) {
        UINT flags = DC_SMALLCAP | DC_TEXT;
        if (Frame.Active)
            flags |= DC_ACTIVE;
        if (gradient)
            flags |= DC_GRADIENT;
        DrawCaption(Frame.WindowHandle, dc, &caption, flags);
        DrawColorLine(dc, caption.left, caption.bottom, caption.right, caption.bottom, clBtnFace);
    }
    if ((Frame.RedrawParts & 4) && closeShown && Frame.ShowCaption) {
        // The button stands at the right end of the caption, where a gradient has reached its
        // second colour, so its ground takes that colour when gradients are on.
        const int index = Frame.Active ? (gradient ? COLOR_GRADIENTACTIVECAPTION : COLOR_ACTIVECAPTION)
                                       : (gradient ? COLOR_GRADIENTINACTIVECAPTION : COLOR_INACTIVECAPTION);
        FillRectColor(dc, close, SystemColor(index));
        RECT glyph = Shrunk(close, 2, 2);
        DrawFrameControl(dc, &glyph, DFC_CAPTION, DFCS_CAPTIONCLOSE | (closePushed ? DFCS_PUSHED : 0));
    }
}

// ---- What no control of the system paints ----------------------------------------------------

void TThmDefaultTheme::PaintCheckGlyph(TCanvas* Canvas, const RECT& Rect, const TThemeItemInfo& Item)
{
    HDC dc = Canvas->Handle();
    const int x = (Rect.left + Rect.right) / 2, y = (Rect.top + Rect.bottom) / 2;
    auto check = [&](int d, TColor c) {
        // A closed outline two pixels thick. Around (10, 10) it runs through (7, 9), (9, 11) and
        // (13, 7), then back one row lower.
        const POINT p[] = {{x - 3 + d, y - 1 + d}, {x - 1 + d, y + 1 + d}, {x + 3 + d, y - 3 + d}, {x + 3 + d, y - 2 + d},
                           {x - 1 + d, y + 2 + d}, {x - 3 + d, y + d},     {x - 3 + d, y - 1 + d}};
        DrawColorPolyline(dc, p, 6, c);
    };
    // The reverse of DrawMaybeEmbossed: here the enabled mark has the light copy behind it, and
    // the disabled one is plain grey.
    if (Item.Enabled) {
        check(1, clBtnHighlight);
        check(0, clBtnText);
    } else {
        check(0, clGrayText);
    }
}

void TThmDefaultTheme::PaintChevronButton(TCanvas* Canvas, const RECT& Rect, const TThemeItemInfo& Item)
{
    PaintButtonFace(Canvas, Rect, Item);
    // Eight pixels along the toolbar for a glyph that is eight long: from 2 to 10 below the top
    // when vertical, from 10 to 2 short of the right end otherwise.
    RECT glyph = Item.Vertical ? RECT{Rect.left, Rect.top + 2, Rect.right, Rect.top + 10}
                               : RECT{Rect.right - 10, Rect.top, Rect.right - 2, Rect.bottom};
    if (Item.Pushed)
        OffsetRect(&glyph, 1, 1);
    HDC dc = Canvas->Handle();
    DrawMaybeEmbossed(!Item.Enabled, clBtnText, [&](int d, TColor c) {
        if (Item.Vertical)
            PaintGlyph(dc, Offset(glyph, d, d), 5, c, kChevronDown, 8);
        else
            PaintGlyph(dc, Offset(glyph, d, d), 8, c, kChevronRight, 5);
    });
}

void TThmDefaultTheme::PaintDockPanelFrame(TCanvas* Canvas, const RECT& Rect, const TThemeDockPanelFrame& Frame)
{
    HDC dc = Canvas->Handle();
    RECT r = Rect;
    FrameRectColor(dc, r, FToolbarColor, true);
    FrameRectColor(dc, r, clWindow, true);
    // The caption bar lies along the left side of a vertical panel and along the top of any other.
    // It is cut to the panel when that is narrower; LONG is spelled out because std::min needs
    // both arguments of one type.
    const int bar = GetSystemMetrics(SM_CYSMCAPTION);
    RECT caption = r;
    if (Frame.Vertical)
        caption.right = std::min<LONG>(caption.right, caption.left + bar);
    else
        caption.bottom = std::min<LONG>(caption.bottom, caption.top + bar);
    RECT edge = caption;
    DrawEdge(dc, &edge, EDGE_ETCHED, Frame.Vertical ? BF_RIGHT : BF_BOTTOM);
    if (Frame.CloseButtonState & 1) {
        // With a bar of 17 the button is a square of 13, one pixel in from the edges. The caption
        // is then cut back past it, so the text cannot run under the button.
        const int side = bar - 4;
        RECT button = Frame.Vertical ? RECT{caption.left + 1, caption.top + 1, caption.left + 1 + side, caption.top + 1 + side}
                                     : RECT{caption.right - 1 - side, caption.top + 1, caption.right - 1, caption.top + 1 + side};
        PaintSmallCloseButton(dc, button, Frame.CloseButtonState);
        if (Frame.Vertical)
            caption.top = button.bottom + 1;
        else
            caption.right = button.left - 1;
    }
    InflateRect(&caption, -2, 0);
    if (Frame.Vertical)
        DrawTextIn(Canvas, caption, Frame.Caption, 0, true, clBtnText, DefaultThemeCaptionFont());
    else
        DrawTextIn(Canvas, caption, Frame.Caption, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX, false,
                   clBtnText, DefaultThemeCaptionFont());
}

void TThmDefaultTheme::DrawCaptionButton(TCanvas* Canvas, const RECT& Rect, const TThemeItemInfo& Item, int Kind)
{
    HDC dc = Canvas->Handle();
    // Kind is the caption code of DrawFrameControl: 0 close, 1 minimise, 3 restore. Any other,
    // such as 2 for maximise, has no part here and takes the classic path even when visual styles
    // are on.
    const int part = Kind == 0 ? 20 : Kind == 1 ? 16 : Kind == 3 ? 22 : 0;
    if (Styled() && part) {
        DrawStyled(vsWindow, dc, part, Item.Pushed ? 3 : IsItemHot(Item) ? 2 : 1, Rect);
        return;
    }
    RECT r = Rect;
    DrawFrameControl(dc, &r, DFC_CAPTION, static_cast<UINT>(Kind) | (Item.Pushed ? DFCS_PUSHED : 0));
}

void TThmDefaultTheme::PaintMenuItemFace(TCanvas* Canvas, const RECT& Rect, const TThemeItemInfo& Item)
{
    HDC dc = Canvas->Handle();
    const bool imageOrCheck = Item.ImageInfo[1] > 0 || Item.Checked;
    const bool splitDropDown = (Item.Options & ioSplitDropDown) != 0;
    const int check = GetSystemMetrics(SM_CXMENUCHECK);
    RECT highlight = Rect;
    // The image strip stays outside the highlight. With a strip of 20 the highlight starts at 21,
    // one pixel of gap being metric 32.
    if (imageOrCheck)
        highlight.left += Item.ImageStripWidth + GetIntegerMetric(32);
    if (splitDropDown)
        highlight.right -= check;
    PaintMenuItemHighlight(Canvas, highlight, Item);
    // Only an enabled item that is hovered or checked gets a button face around its image. Under
    // flat menus the strip is filled first with the colour ItemImageBackColor reports for a
    // hovered item.
    if (Item.Enabled && imageOrCheck && (Hovered(Item) || Item.Checked)) {
        RECT strip{Rect.left, Rect.top, Rect.left + Item.ImageStripWidth, Rect.bottom};
        if (Env().FlatMenus)
            FillRectColor(dc, strip, FToolbarColor);
        PaintButtonFace(Canvas, strip, Item);
    }
    if (splitDropDown) {
        RECT part{Rect.right - check, Rect.top, Rect.right, Rect.bottom};
        if (Item.Enabled && Hovered(Item)) {
            DrawEdge(dc, &part, BDR_SUNKENOUTER, BF_RECT);
        } else {
            // Unless an enabled item is hovered, just a dividing line at its left marks off the
            // drop-down part.
            RECT line{part.left, part.top, part.left + 2, part.bottom};
            DrawEdge(dc, &line, IsItemHot(Item) ? BDR_SUNKENOUTER : EDGE_ETCHED, BF_LEFT);
        }
    }
    if (Item.Options & ioSubmenuArrow) {
        // A check mark width of 15 gives size 10 and half 2, so the arrow starts 12 pixels from
        // the right, is 4 wide and reaches 4 up and down. The minimum of 1 keeps it from vanishing
        // at small sizes.
        const int size = check * 2 / 3;
        const int x = Rect.right - size - 2, y = (Rect.top + Rect.bottom) / 2;
        const int half = std::max(1, size / 4);
        // In a split item the highlight stops before the drop-down part, where the arrow stands,
        // so the arrow keeps the menu's text colour.
        const TColor color = Hovered(Item) && !splitDropDown ? clHighlightText : Env().MenuTextColor;
        DrawMaybeEmbossed(!Item.Enabled, color, [&](int d, TColor c) {
            FillTriangle(dc, {{x + d, y - half * 2 + d}, {x + half * 2 + d, y + d}, {x + d, y + half * 2 + d}}, c);
        });
    }
}

void TThmDefaultTheme::PaintMenuItemHighlight(TCanvas* Canvas, const RECT& Rect, const TThemeItemInfo& Item)
{
    if (IsItemHot(Item))
        FillRectColor(Canvas->Handle(), Rect, clHighlight);
}

void TThmDefaultTheme::PaintScrollArrow(TCanvas* Canvas, const RECT& Rect, int Direction, bool Pressed)
{
    // Guards the table below, which is indexed by Direction - 1.
    if (Direction < 1 || Direction > 4)
        return;
    HDC dc = Canvas->Handle();
    if (!Styled()) {
        static const UINT kinds[] = {DFCS_SCROLLUP, DFCS_SCROLLDOWN, DFCS_SCROLLLEFT, DFCS_SCROLLRIGHT};
        RECT r = Rect;
        DrawFrameControl(dc, &r, DFC_SCROLL, kinds[Direction - 1] | (Pressed ? DFCS_FLAT : 0));
        return;
    }
    // An arrow that is not pressed shows state 2, which PaintButtonFace uses for hover.
    DrawStyled(vsToolbar, dc, 1, Pressed ? 3 : 2, Rect);
    const int half = std::min(Rect.right - Rect.left, Rect.bottom - Rect.top) / 2;
    // In a 16 by 16 button half is 8 and s is 6: the up arrow has its base from (2, 11) to (14,
    // 11) and its tip at (8, 5).
    const int s = std::max(1, half * 3 / 4);
    const int x = (Rect.left + Rect.right) / 2, y = (Rect.top + Rect.bottom) / 2;
    switch (Direction) {
    case 1:
        FillTriangle(dc, {{x - s, y + s / 2}, {x + s, y + s / 2}, {x, y - s / 2}}, clBtnText);
        break;
    case 2:
        FillTriangle(dc, {{x - s, y - s / 2}, {x + s, y - s / 2}, {x, y + s / 2}}, clBtnText);
        break;
    case 3:
        FillTriangle(dc, {{x + s / 2, y - s}, {x + s / 2, y + s}, {x - s / 2, y}}, clBtnText);
        break;
    default:
        FillTriangle(dc, {{x - s / 2, y - s}, {x - s / 2, y + s}, {x + s / 2, y}}, clBtnText);
        break;
    }
}

void TThmDefaultTheme::PaintPopupFrame(TCanvas* Canvas, const RECT& Rect, const TThemePopupFrame& Frame)
{
    HDC dc = Canvas->Handle();
    RECT r = Rect;
    const int32_t kind = Frame.ViewKind;
    if ((kind & (vkPopup | vkWindowColorPopup)) == (vkPopup | vkWindowColorPopup)) {
        FrameRectColor(dc, r, clWindowFrame, true);
        FrameRectColor(dc, r, clWindow, true);
        return;
    }
    const bool toolBox = (kind & (vkPopup | vkToolbarColorPopup)) == (vkPopup | vkToolbarColorPopup);
    // Toolbox popups keep the raised frame even when menus are flat. Two pixels of edge and one
    // ring in the popup's own colour add up to the border of 3 that ViewBorderOf answers.
    if (toolBox || !Env().FlatMenus) {
        DrawEdge(dc, &r, EDGE_RAISED, BF_RECT | BF_ADJUST);
        FrameRectColor(dc, r, toolBox ? FToolbarColor : Env().MenuColor, true);
        return;
    }
    FrameRectColor(dc, r, clBtnShadow, true);
    FrameRectColor(dc, r, Env().MenuColor, true);
}

void TThmDefaultTheme::PaintSeparatorLine(TCanvas* Canvas, const RECT& Rect, const TThemeItemInfo& Item,
                                          bool Horizontal, bool Inset)
{
    if (!Item.Enabled)
        return;
    HDC dc = Canvas->Handle();
    const bool menuPopup = (Item.ViewKind & (vkPopup | vkMenuPopup)) == (vkPopup | vkMenuPopup);
    // Separators inside popup menus are etched by hand even when visual styles are on.
    if (Styled() && !menuPopup) {
        DrawStyled(vsToolbar, dc, Horizontal ? 6 : 5, 1, Rect);
        return;
    }
    int shorten = Inset ? ((Item.ViewKind & vkFloating) ? 1 : 4) : 0;
    // A horizontal line between menu items is always cut by 12 at each end, whatever Inset says:
    // from 0 to 100 it runs from 12 to 88.
    if (Horizontal && !ToolbarStyle(Item))
        shorten = 12;
    RECT line;
    if (Horizontal) {
        // An etched edge is two pixels thick, so the line starts one above the middle: between 0
        // and 6 it takes rows 2 and 3.
        const int y = (Rect.top + Rect.bottom) / 2 - 1;
        line = {Rect.left + shorten, y, Rect.right - shorten, y + 2};
        DrawEdge(dc, &line, EDGE_ETCHED, BF_TOP);
    } else {
        const int x = (Rect.left + Rect.right) / 2 - 1;
        line = {x, Rect.top + shorten, x + 2, Rect.bottom - shorten};
        DrawEdge(dc, &line, EDGE_ETCHED, BF_LEFT);
    }
}

void TThmDefaultTheme::PaintCheckOrRadio(TCanvas* Canvas, const RECT& Rect, int Kind, int State, int)
{
    HDC dc = Canvas->Handle();
    // Mixed counts only for Kind 1, the check box; any other kind is drawn as a radio button.
    const bool checked = State & 1, mixed = (State & 2) && Kind == 1, disabled = State & 4, hot = State & 8,
               pushed = State & 16;
    if (Styled()) {
        // States come in groups of four, starting at 1 for empty, 5 for checked and 9 for mixed,
        // with hot, pushed and disabled following in that order. A hot checked box is 5 + 1 = 6, a
        // disabled mixed one 9 + 3 = 12.
        int state = checked ? 5 : mixed ? 9 : 1;
        state += disabled ? 3 : pushed ? 2 : hot ? 1 : 0;
        DrawStyled(vsButton, dc, Kind == 1 ? 3 : 2, state, Rect);
        return;
    }
    RECT r = Rect;
    // In the classic look the system's raised control appears only under the mouse or while
    // pressed; at rest and when disabled the flat version below is drawn.
    if (!disabled && (hot || pushed)) {
        UINT flags = Kind == 1 ? DFCS_BUTTONCHECK : DFCS_BUTTONRADIO;
        if (checked)
            flags |= DFCS_CHECKED;
        if (mixed)
            flags |= DFCS_BUTTON3STATE | DFCS_CHECKED;
        if (pushed)
            flags |= DFCS_PUSHED;
        DrawFrameControl(dc, &r, DFC_BUTTON, flags);
        return;
    }
    const TColor back = (disabled || pushed) ? clBtnFace : clWindow;
    const TColor mark = disabled ? clGrayText : mixed ? clBtnShadow : clBtnText;
    if (Kind == 1) {
        FrameRectColor(dc, r, clBtnShadow, true);
        if (mixed)
            FillDithered(dc, r, back, clBtnHighlight);
        else
            FillRectColor(dc, r, back);
        if (checked || mixed) {
            const int x = (r.left + r.right) / 2, y = (r.top + r.bottom) / 2;
            const POINT p[] = {{x - 3, y - 1}, {x - 1, y + 1}, {x + 3, y - 3}, {x + 3, y - 2},
                               {x - 1, y + 2}, {x - 3, y},     {x - 3, y - 1}};
            DrawColorPolyline(dc, p, 6, mark);
        }
        return;
    }
    {
        // The inner block puts the old pen and brush back before the mark selects its own. The
        // selectors are declared after the objects and so go first, because a GDI object should
        // not be deleted while selected.
        TGdiObject pen(NewColorPen(clBtnShadow));
        TGdiObject brush(NewColorBrush(back));
        TSelectObject selectedPen(dc, pen.Get());
        TSelectObject selectedBrush(dc, brush.Get());
        Ellipse(dc, r.left, r.top, r.right, r.bottom);
    }
    if (checked) {
        const int x = (r.left + r.right) / 2, y = (r.top + r.bottom) / 2;
        TGdiObject pen(NewColorPen(mark));
        TGdiObject brush(NewColorBrush(mark));
        TSelectObject selectedPen(dc, pen.Get());
        TSelectObject selectedBrush(dc, brush.Get());
        Ellipse(dc, x - 2, y - 2, x + 2, y + 2);
    }
}

void TThmDefaultTheme::PaintStatusBarPart(TCanvas* Canvas, const RECT& Rect, int Part)
{
    if (Part < 0 || Part > 3)
        return;
    HDC dc = Canvas->Handle();
    if (Styled()) {
        // The part goes to the visual style unchanged, with state 0; the classic branch gives the
        // same numbers its own meaning.
        DrawStyled(vsStatus, dc, Part, 0, Rect);
        return;
    }
    RECT r = Rect;
    switch (Part) {
    case 0:
        FillRectColor(dc, r, FStatusBarColor);
        break;
    case 1:
    case 2:
        Paint3DFrame(dc, r, clBtnShadow, clBtnHighlight, true);
        break;
    // After the range test above only part 3 gets here.
    default:
        // Three pairs of diagonal lines in the bottom right corner.
        for (int i = 0; i < 3; ++i) {
            // The distance from the corner is 2, 6 and 10. Each round draws a highlight line and
            // two shadow lines next to it, which leaves one pixel free before the next round.
            const int d = 4 * i + 2;
            DrawColorLine(dc, r.right - d, r.bottom - 1, r.right, r.bottom - 1 - d, clBtnHighlight);
            DrawColorLine(dc, r.right - d - 1, r.bottom - 1, r.right, r.bottom - 2 - d, clBtnShadow);
            DrawColorLine(dc, r.right - d - 2, r.bottom - 1, r.right, r.bottom - 3 - d, clBtnShadow);
        }
        break;
    }
}

// ---- Unit -------------------------------------------------------------------------------------

HFONT DefaultThemeCaptionFont()
{
    return static_cast<HFONT>(CaptionFontHolder().Get());
}

void SetStyledPictureCache(bool Enabled)
{
    StyledCache().Enabled = Enabled;
    // Emptied on switching either way, so a cache turned on again does not start with old
    // pictures.
    ClearStyledPictures();
}

void StartThmDefaultTheme()
{
    // The side of 128 sets the widest and highest area that can be cached. Until this bitmap
    // exists DrawStyled draws each part directly.
    StyledCache().Scratch = std::make_unique<TBitmap>(128, 128);
    // The structure as systems before the padded border width know it: every system takes it.
    NONCLIENTMETRICSA metrics{};
    metrics.cbSize = 340;
    // If the metrics cannot be read the holder stays empty, and captions use the canvas's font.
    if (SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, metrics.cbSize, &metrics, 0))
        CaptionFontHolder().Reset(CreateFontIndirectA(&metrics.lfSmCaptionFont));
}

void StopThmDefaultTheme()
{
    // Leaves things as before the start: no pictures, no scratch bitmap and a null caption font,
    // so later painting still works without the cache.
    ClearStyledPictures();
    StyledCache().Scratch.reset();
    CaptionFontHolder().Reset();
}
