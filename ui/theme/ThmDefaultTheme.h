// The built-in theme "Default": the classic Windows look in system colours, edges and frame
// controls, switching to the system's visual styles for buttons, edit frames, docks, status
// bars and window frames whenever the environment has them active.
//
// It keeps four colours of its own (toolbar fill and text, dock panel, status bar), computed by
// ResetColors when it is made and again on every theme update (WM_THEMENOTIFY code 2), which the
// manager sends after it has recomputed the environment. A visual-style read that fails leaves
// the classic value: "override" takes effect only when a value comes.
//
// Visual-style backgrounds drawn on a ground of one colour are kept by part, state, size and
// ground and put back with one blit (DrawStyled in the source tells why and how much).
//
// Every operation reads the environment as it stands, so one instance serves both roads. Every
// pen, brush and region an operation makes is deleted before it returns, whatever path it
// leaves by; the canvas's own tools and the DC's colours are left as found.
#pragma once

#include "ui/theme/ThmThemes.h"

#include <string>

// The item and view terms the theme's rules speak in.
// A view kind with $1002.
bool IsMenuBarView(int32_t ViewKind);
// A view kind with $1000 and $0200: edges shown even when idle.
bool IsButtonLookView(int32_t ViewKind);
// A view kind with $2001 and a menu-style item (Options bit 0 clear).
bool IsPopupMenuItem(const TThemeItemInfo& Item);

class TThmDefaultTheme : public TThmTheme
{
public:
    explicit TThmDefaultTheme(const std::string& Name);
    ~TThmDefaultTheme() override;
    std::string ClassName() const override { return "TThmDefaultTheme"; }
    // WM_THEMENOTIFY code 2 recomputes the colours; nothing else is heard.
    void Dispatch(TMessage& Message) override;

    TColor ToolbarColor() const { return FToolbarColor; }
    TColor ToolbarFontColor() const { return FToolbarFontColor; }
    TColor DockPanelColor() const { return FDockPanelColor; }
    TColor StatusBarColor() const { return FStatusBarColor; }

    POINT ImageOffsetOf(TCanvas* Canvas, const TThemeItemInfo& Item, TImageList* ImageList) override;
    TColor ItemColorOf(const TThemeItemInfo& Item) override;
    TColor ItemTextColorOf(const TThemeItemInfo& Item) override;
    TColor ItemImageBackColor(const TThemeItemInfo& Item) override;
    void GetMarginsById(int Id, TThemeMargins& Margins) override;
    int GetReservedCode() override;
    void ViewBorderOf(int32_t ViewKind, POINT& Border) override;
    TColor ViewColorOf(int32_t ViewKind) override;
    void ViewMarginsOf(int32_t ViewKind, TThemeMargins& Margins) override;
    void PaintBackground(TCanvas* Canvas, const RECT& DockRect, const RECT& Rect, const RECT& ClipRect, TColor Color,
                         bool Transparent, int32_t ViewKind) override;
    void PaintButtonFace(TCanvas* Canvas, const RECT& Rect, const TThemeItemInfo& Item) override;
    void PaintItemCaption(TCanvas* Canvas, const RECT& Rect, const TThemeItemInfo& Item, const std::string& Caption,
                          UINT Format, bool Rotated) override;
    void PaintCheckGlyph(TCanvas* Canvas, const RECT& Rect, const TThemeItemInfo& Item) override;
    void PaintChevronButton(TCanvas* Canvas, const RECT& Rect, const TThemeItemInfo& Item) override;
    void DrawEditFrame(TCanvas* Canvas, const RECT& Rect, const TThemeItemInfo& Item,
                       const TThemeEditInfo& EditInfo) override;
    void DrawEditButton(TCanvas* Canvas, const RECT& Rect, const TThemeItemInfo& Item,
                        const TThemeEditButton& Button) override;
    void PaintDockBackground(TCanvas* Canvas, const RECT& ClientRect, const RECT& DockRect, int Position) override;
    void PaintDockPanelFrame(TCanvas* Canvas, const RECT& Rect, const TThemeDockPanelFrame& Frame) override;
    void PaintDropDownGlyph(TCanvas* Canvas, const RECT& Rect, const TThemeItemInfo& Item) override;
    void PaintFloatingFrame(TCanvas* Canvas, const RECT& Rect, const TThemeFloatingFrame& Frame) override;
    void PaintEditBorder(TCanvas* Canvas, const RECT& Rect, const TThemeItemInfo& Item) override;
    void PaintItemImage(TCanvas* Canvas, const RECT& Rect, const TThemeItemInfo& Item, TImageList* ImageList,
                        int ImageIndex) override;
    void DrawCaptionButton(TCanvas* Canvas, const RECT& Rect, const TThemeItemInfo& Item, int Kind) override;
    void PaintMenuItemFace(TCanvas* Canvas, const RECT& Rect, const TThemeItemInfo& Item) override;
    void PaintMenuItemHighlight(TCanvas* Canvas, const RECT& Rect, const TThemeItemInfo& Item) override;
    void PaintScrollArrow(TCanvas* Canvas, const RECT& Rect, int Direction, bool Pressed) override;
    void PaintPopupFrame(TCanvas* Canvas, const RECT& Rect, const TThemePopupFrame& Frame) override;
    void PaintSeparatorLine(TCanvas* Canvas, const RECT& Rect, const TThemeItemInfo& Item, bool Horizontal,
                            bool Inset) override;
    void PaintToolWindowFrame(TCanvas* Canvas, const RECT& Rect, const TThemeToolWindowFrame& Frame) override;
    void PaintCheckOrRadio(TCanvas* Canvas, const RECT& Rect, int Kind, int State, int Reserved) override;
    void PaintStatusBarPart(TCanvas* Canvas, const RECT& Rect, int Part) override;
    int GetIntegerMetric(int Index) override;
    bool GetBooleanMetric(int Index) override;
    // The four colours from the system colours, overridden by the visual style's where it gives
    // them; the dock panel's is the screen colour nearest to a quarter of the toolbar's over the
    // window colour.
    virtual void ResetColors();

private:
    TColor FToolbarColor = clBtnFace;
    TColor FToolbarFontColor = clBtnText;
    TColor FDockPanelColor = clBtnFace;
    TColor FStatusBarColor = clBtnFace;
};

// Drag-handle styles of a tool window's frame record.
constexpr int kDragHandleDouble = 0;
constexpr int kDragHandleNone = 1;
constexpr int kDragHandleSingle = 2;
// The width of a tool window's drag handle: 9, 0 or 6 by style, 14 with a close button.
int DragHandleSizeOf(const TThemeToolWindowFrame& Frame);
// Where PaintToolWindowFrame puts the close button and the caption band of PaintFloatingFrame
// with its close button, in the frame's coordinates (Rect at 0, 0).
RECT ToolWindowCloseButtonRect(const RECT& Rect, const TThemeToolWindowFrame& Frame);
RECT FloatingCaptionRect(const RECT& Rect, const TThemeFloatingFrame& Frame);
RECT FloatingCloseButtonRect(const RECT& Rect, const TThemeFloatingFrame& Frame);

// Whether visual-style backgrounds drawn on a ground of one colour are kept and put back (the
// default); tests compare both ways. Either way empties what was kept.
void SetStyledPictureCache(bool Enabled);

// The unit's small-caption font, made at its start when the system gives the non-client
// metrics; nullptr otherwise.
HFONT DefaultThemeCaptionFont();
// The unit's start and exit, run by the layer's start-up only.
void StartThmDefaultTheme();
void StopThmDefaultTheme();
