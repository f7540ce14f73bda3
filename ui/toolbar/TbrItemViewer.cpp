// The viewer: one item in one view. Measuring and painting in the default look, hit tests,
// the hint and the accessibility role.
//
// Two looks. The toolbar look is a button: 6 pixels of padding, the image beside or above the
// caption, a frame when hot, pushed or checked, and for a submenu a drop-down part (split
// button, 11 pixels) or an arrow (8 pixels). The menu look is a line: an image column as wide
// as the line is high (scaled with the image list's aspect), the caption, the shortcut text
// right-aligned one line height before the end, and a column for the submenu arrow.
//
// Every pen, brush, bitmap and DC made while painting lives in a holder and is selected out
// again by a TSelectObject, so no path leaves a GDI object behind.
#include "ui/toolbar/TbrItem.h"

#include "framework/Forms.h"
#include "framework/Handles.h"
#include "framework/SysUtils.h"
#include "ui/toolbar/TbrCommon.h"

#include <algorithm>

namespace {

// CalcSize adds this width, PaintViewer cuts it off the button and PointInButtonPart splits clicks
// by it. A change in just one of them would make the picture and the click areas disagree.
constexpr int SplitPartWidth = 11; // a split button's drop-down part
constexpr int ArrowPartSize = 8;   // an ioArrow item's arrow
// Accessibility roles (oleacc's ROLE_SYSTEM_...).
constexpr int RoleMenuItem = 12, RoleSeparator = 21, RolePushButton = 43, RoleButtonMenu = 57;

// The canvas's DC with the canvas's font selected in it.
HDC FontDC(TCanvas* Canvas)
{
    Canvas->TextExtent("");
    return Canvas->Handle();
}

// The struct starts zeroed, so a failed metrics call yields zeros instead of stray values.
TEXTMETRICA CanvasMetrics(TCanvas* Canvas)
{
    TEXTMETRICA metrics{};
    GetTextMetricsA(FontDC(Canvas), &metrics);
    return metrics;
}

// "Save|Saves the document" gives "Save"; a hint without a bar comes back whole, and one that
// begins with a bar gives an empty string.
std::string ShortHintOf(const std::string& Hint)
{
    size_t bar = Hint.find('|');
    return bar == std::string::npos ? Hint : Hint.substr(0, bar);
}

// Fills R with the 50% pattern of Face and Highlight.
void FillDither(HDC DC, const RECT& R)
{
    TGdiObject brush = NewHalftoneBrush();
    // The pattern gets its two colours through the DC's text and background colour. Both are put
    // back, because text drawn on the same DC later would otherwise appear in the face colour.
    COLORREF oldText = SetTextColor(DC, ColorToColorRef(clBtnFace));
    COLORREF oldBack = SetBkColor(DC, ColorToColorRef(clBtnHighlight));
    FillRect(DC, &R, static_cast<HBRUSH>(brush.Get()));
    SetTextColor(DC, oldText);
    SetBkColor(DC, oldBack);
}

void FillColour(HDC DC, const RECT& R, TColor Color)
{
    TGdiObject brush(CreateSolidBrush(ColorToColorRef(Color)));
    FillRect(DC, &R, static_cast<HBRUSH>(brush.Get()));
}

// A filled triangle three pixels deep around the centre of R, pointing down (or right).
void DrawArrowTriangle(HDC DC, const RECT& R, bool PointRight, COLORREF Color)
{
    TGdiObject brush(CreateSolidBrush(Color));
    int cx = (R.left + R.right) / 2, cy = (R.top + R.bottom) / 2;
    // The triangle is three bars, each two pixels shorter than the one before. Pointing down, they
    // are 5, 3 and 1 pixels wide at cy - 1, cy and cy + 1; pointing right, the same lengths stand
    // as columns at cx - 1, cx and cx + 1.
    for (int i = 0; i < 3; ++i) {
        RECT line = PointRight ? RECT{cx - 1 + i, cy - 2 + i, cx + i, cy + 3 - i}
                               : RECT{cx - 2 + i, cy - 1 + i, cx + 3 - i, cy + i};
        FillRect(DC, &line, static_cast<HBRUSH>(brush.Get()));
    }
}

// The menu's submenu arrow glyph at X, Y in Color, through a monochrome mask.
void DrawMenuArrowGlyph(HDC DC, int X, int Y, TColor Color)
{
    int w = GetSystemMetrics(SM_CXMENUCHECK), h = GetSystemMetrics(SM_CYMENUCHECK);
    TGdiObject mask(CreateBitmap(w, h, 1, 1, nullptr));
    HDC maskDC = CreateCompatibleDC(DC);
    if (!maskDC || !mask)
        return;
    // The order of declaration matters: locals are destroyed in reverse, so the mask is selected
    // out first, then its DC is deleted, then the bitmap itself.
    struct DCGuard
    {
        HDC dc;
        ~DCGuard() { DeleteDC(dc); }
    } guard{maskDC};
    TSelectObject selectMask(maskDC, mask.Get());
    RECT r{0, 0, w, h};
    DrawFrameControl(maskDC, &r, DFC_MENU, DFCS_MENUARROW);
    // Where the mask is black the brush paints, where it is white the destination stays.
    TGdiObject brush(CreateSolidBrush(ColorToColorRef(Color)));
    TSelectObject selectBrush(DC, brush.Get());
    // When a monochrome bitmap is copied to a colour DC, its 0 bits take the text colour and its 1
    // bits the background colour. Black and white here keep the mask a pure mask; other colours
    // would tint the result.
    COLORREF oldText = SetTextColor(DC, 0), oldBack = SetBkColor(DC, 0xFFFFFF);
    BitBlt(DC, X, Y, w, h, maskDC, 0, 0, 0x00B8074A);
    SetTextColor(DC, oldText);
    SetBkColor(DC, oldBack);
}

// The points are offsets from X, Y. Polyline leaves out the last pixel of its path, so a closed
// figure has to repeat its first point at the end.
void DrawPolyline(HDC DC, int X, int Y, std::initializer_list<POINT> Points, TColor Color)
{
    std::vector<POINT> points;
    for (POINT p : Points)
        points.push_back({X + p.x, Y + p.y});
    TGdiObject pen(CreatePen(PS_SOLID, 1, ColorToColorRef(Color)));
    TSelectObject select(DC, pen.Get());
    Polyline(DC, points.data(), static_cast<int>(points.size()));
}

void DrawRoundRect(HDC DC, const RECT& R, int Corner, TColor Color, bool Filled)
{
    TGdiObject pen(CreatePen(PS_SOLID, 1, ColorToColorRef(Color)));
    TGdiObject brush(Filled ? CreateSolidBrush(ColorToColorRef(Color)) : nullptr);
    TSelectObject selectPen(DC, pen.Get());
    // Without a fill the stock null brush keeps the inside as it was; otherwise the brush already
    // selected in the DC would fill it. Pen and brush are declared before their selections, so
    // they are deleted only once they are out of the DC.
    TSelectObject selectBrush(DC, Filled ? brush.Get() : GetStockObject(NULL_BRUSH));
    RoundRect(DC, R.left, R.top, R.right, R.bottom, Corner, Corner);
}

} // namespace

TTbrItemViewer* NewItemViewer(TTbrView* View, TTbrCustomItem* Item, int GroupLevel)
{
    return new TTbrItemViewer(View, Item, GroupLevel);
}

// The view and the item are kept as plain pointers and used later without a null check, so both
// must be valid for as long as the viewer's methods are called.
TTbrItemViewer::TTbrItemViewer(TTbrView* AView, TTbrCustomItem* AItem, int AGroupLevel)
    : FGroupLevel(AGroupLevel), FItem(AItem), FView(AView)
{
    // Paired with the release in the destructor. The count is kept per thread, so a viewer has to
    // be destroyed on the thread that created it.
    AddDeferredClickUser();
}

TTbrItemViewer::~TTbrItemViewer()
{
    // Queued clicks are turned into "gone" slots first, so a message that arrives later finds no
    // target instead of a destroyed viewer.
    CancelDeferredClicks(this);
    // A client may hold the object longer: it answers E_FAIL from now on.
    if (TTbrBaseAccObject* object = FAccObject) {
        // The member is cleared before the calls, so anything that comes back to this viewer
        // during them finds no object. Release then gives up the viewer's own reference.
        FAccObject = nullptr;
        object->ClearOwner();
        object->Release();
    }
    // This comes last because the thread's last user takes the click window and the slot list with
    // it.
    ReleaseDeferredClickUser();
}

// ---- Queries -------------------------------------------------------------------------------

bool TTbrItemViewer::UsesToolbarLook()
{
    return FView->IsToolbar() || (FItem->EffectiveOptions() & ioToolbarLook);
}

// Separate from the look: an item in a menu can have one option without the other. The metrics
// decide whether a caption is shown and whether equal width applies, while CalcSize and
// PaintViewer choose their branch by the look.
bool TTbrItemViewer::UsesToolbarMetrics()
{
    return FView->IsToolbar() || (FItem->EffectiveOptions() & ioToolbarMetrics);
}

std::string TTbrItemViewer::CaptionText()
{
    const std::string& caption = FItem->Caption();
    // "Cut\tCtrl+X" gives "Cut". Without a tab, find returns npos and substr takes the whole
    // caption.
    return caption.substr(0, caption.find('\t'));
}

bool TTbrItemViewer::ShowsCaption()
{
    // An item with its image above counts as showing a caption even when the text is empty, so
    // CalcSize still reserves a text line for it.
    if (FItem->EffectiveOptions() & ioImageAbove)
        return true;
    TTbrDisplayMode mode = FItem->DisplayMode();
    // With toolbar metrics an item that has an image index hides its caption unless the mode asks
    // for text. In idmAuto, index 3 shows no caption and index -1 does; without toolbar metrics
    // any caption that isn't empty is shown.
    return !CaptionText().empty() && (!UsesToolbarMetrics() || FItem->ImageIndex() < 0 || mode == idmTextOnly ||
                                      mode == idmImageAndText);
}

bool TTbrItemViewer::ShowsImage()
{
    TTbrDisplayMode mode = FItem->DisplayMode();
    // This looks at the index and the mode, not at whether an image list exists. Callers therefore
    // also test the result of ViewerImages for null.
    return FItem->ImageIndex() >= 0 &&
           (mode == idmAuto || mode == idmImageAndText || (mode == idmImageInToolbarsOnly && UsesToolbarLook()));
}

bool TTbrItemViewer::VerticalCaption()
{
    return FView->Orientation() == tbvoVertical && !(FItem->EffectiveOptions() & (ioNoVertical | ioImageAbove));
}

TImageList* TTbrItemViewer::ViewerImages()
{
    if (FItem->Images())
        return FItem->Images();
    // The search climbs from the item's own view to its parents and the nearest list wins. Within
    // one view the source of the subitems goes before the parent item. The result is null when no
    // level has a list.
    for (TTbrView* view = FView; view; view = view->ParentView()) {
        if (view->SubitemSource() && view->SubitemSource()->SubMenuImages())
            return view->SubitemSource()->SubMenuImages();
        if (view->ParentItem() && view->ParentItem()->SubMenuImages())
            return view->ParentItem()->SubMenuImages();
    }
    return nullptr;
}

bool TTbrItemViewer::PointInButtonPart(int X, int Y)
{
    // X counts from the item's left edge. An item without a submenu is all button and one with a
    // plain submenu has no button part. A toolbar split button 34 pixels wide is a button for X
    // below 23 and a drop-down from there on.
    if (!(FItem->ItemStyle() & isSplitButton))
        return !(FItem->ItemStyle() & isHasSubmenu);
    int width = FBoundsRect.right - FBoundsRect.left;
    return X < width - (UsesToolbarLook() ? SplitPartWidth : GetSystemMetrics(SM_CXMENUCHECK));
}

bool TTbrItemViewer::UsesEqualWidth()
{
    TTbrItemOptions options = FItem->EffectiveOptions();
    return (options & ioImageAbove) && (options & ioEqualWidth) && UsesToolbarMetrics();
}

int TTbrItemViewer::AccessibleRole()
{
    // The separator test must come first, or a separator in a popup or a vertical view would be
    // reported as a menu item.
    if (FItem->ItemStyle() & isSeparator)
        return RoleSeparator;
    if (FView->IsPopup() || FView->Orientation() == tbvoVertical)
        return RoleMenuItem;
    return (FItem->ItemStyle() & isHasSubmenu) ? RoleButtonMenu : RolePushButton;
}

bool TTbrItemViewer::GetAccValue(std::string&)
{
    // There is no value to report; the caller's string is left unchanged.
    return false;
}

void TTbrItemViewer::Entering(TTbrItemViewer*)
{
    if (FItem->OnSelect())
        FItem->OnSelect()(FItem, this, true);
}

void TTbrItemViewer::Leaving()
{
    if (FItem->OnSelect())
        FItem->OnSelect()(FItem, this, false);
}

void TTbrItemViewer::CaptureLost()
{
    // A split button's pushed frame is painted according to the view's capture, so the picture is
    // out of date once the capture is gone.
    FView->InvalidateViewer(this);
}

bool TTbrItemViewer::PostClickAction()
{
    // The call goes to the root view, since the item's own view may be a nested one.
    FView->RootView()->EndModalForClick(this);
    return true;
}

std::string TTbrItemViewer::ViewerHint()
{
    std::string hint = ShortHintOf(FItem->Hint());
    TTbrItemStyle style = FItem->ItemStyle();
    // An item without a hint borrows its caption, except when ioNoCaptionHint is set or when it is
    // a plain submenu whose caption is already visible.
    if (hint.empty() && !(FItem->EffectiveOptions() & ioNoCaptionHint) &&
        (!(style & isHasSubmenu) || (style & isSplitButton) || !ShowsCaption()))
        hint = RemoveAccelMarks(TrimCaptionTail(CaptionText()));
    // The action is asked before the shortcut is added: if it refuses, the hint becomes empty and
    // the step below leaves it so.
    if (auto* action = dynamic_cast<TCustomAction*>(FItem->Action()))
        if (!action->DoHint(hint))
            hint.clear();
    if (!hint.empty() && Application && Application->HintShortCuts()) {
        const std::string& caption = FItem->Caption();
        size_t tab = caption.find('\t');
        // Text after the tab takes precedence over the ShortCut property: "&Cut\tCtrl+X" without a
        // hint of its own gives "Cut (Ctrl+X)". A tab with nothing behind it falls through to the
        // property.
        if (tab != std::string::npos && tab + 1 < caption.size())
            hint = Format("%s (%s)", hint.c_str(), caption.substr(tab + 1).c_str());
        else if (FItem->ShortCut() != 0)
            hint = Format("%s (%s)", hint.c_str(), ShortCutToText(FItem->ShortCut()).c_str());
    }
    return hint;
}

// ---- Measuring -----------------------------------------------------------------------------

int TTbrItemViewer::MenuImageColumn(int Height)
{
    TImageList* images = ViewerImages();
    if (!images)
        return Height;
    int d = images->Height() + 3;
    return MulDiv(images->Width() + 3, std::max(Height, d), d);
}

// Both results are set afresh; incoming values are ignored. In the toolbar look, a 16 by 16 image
// alone gives 23 by 22. A caption 30 wide and 13 high beside it gives 59 by 22, and with the image
// above it, 42 by 35.
void TTbrItemViewer::CalcSize(TCanvas* Canvas, int& AWidth, int& AHeight)
{
    bool look = UsesToolbarLook();
    AWidth = AHeight = look ? 6 : 0;
    TEXTMETRICA metrics = CanvasMetrics(Canvas);
    if (!look || ShowsCaption()) {
        std::string text = RemoveAccelMarks(CaptionText());
        if (VerticalCaption()) {
            HDC dc = FontDC(Canvas);
            TGdiObject font = NewVerticalFont(dc);
            // If no vertical font could be made, the current font is selected again, so measuring
            // still goes on with a valid object.
            TSelectObject select(dc, font ? font.Get() : GetCurrentObject(dc, OBJ_FONT));
            TEXTMETRICA vertical{};
            GetTextMetricsA(dc, &vertical);
            AWidth += vertical.tmHeight;
            AHeight += TextWidthOf(dc, text, false) + (look ? 6 : 0);
        } else {
            AHeight += metrics.tmHeight;
            AWidth += Canvas->TextWidth(text) + (look ? 6 : 0);
        }
    }
    TTbrItemOptions options = FItem->EffectiveOptions();
    if (look) {
        TImageList* images = ShowsImage() ? ViewerImages() : nullptr;
        if (images) {
            if (VerticalCaption() || (options & ioImageAbove)) {
                AHeight += images->Height();
                AWidth = std::max(AWidth, images->Width() + 7);
            } else {
                AWidth += images->Width() + 1;
                AHeight = std::max(AHeight, images->Height() + 6);
            }
        }
        // A submenu that is neither split nor marked ioArrow gets no extra room. The arrow of a
        // vertical view lies below the content, so there it adds to the height.
        if (FItem->ItemStyle() & isHasSubmenu) {
            if (FItem->ItemStyle() & isSplitButton)
                AWidth += SplitPartWidth;
            else if (options & ioArrow)
                (FView->Orientation() == tbvoVertical ? AHeight : AWidth) += ArrowPartSize;
        }
        return;
    }
    // The height must be final before the width is summed, because the image column, the
    // shortcut's gap and the arrow column all derive from it. With a text height of 13, no
    // external leading and 16 by 16 images the line is 19 high; a caption of 30 and a shortcut of
    // 40 then give 30 + 25 + 53 + 19 = 127.
    AHeight += metrics.tmExternalLeading + 4;
    if (TImageList* images = ViewerImages())
        AHeight = std::max(AHeight, images->Height() + 3);
    AWidth += MenuImageColumn(AHeight) + 6;
    std::string shortcut = FItem->ShortCutText();
    if (!shortcut.empty())
        AWidth += Canvas->TextWidth(shortcut) + AHeight - 6;
    AWidth += AHeight;
}

// ---- Painting ------------------------------------------------------------------------------

void TTbrItemViewer::DrawItemCaption(TCanvas* Canvas, RECT ARect, UINT AFormat, bool UseDisabledShadow,
                                     const std::string& ACaption)
{
    HDC dc = FontDC(Canvas);
    bool vertical = VerticalCaption();
    // Wine's DrawText draws the underline in spite of DT_HIDEPREFIX: the marks are taken out
    // here instead, which shows the same.
    std::string caption = ACaption;
    if (!vertical && (AFormat & DT_HIDEPREFIX) && !(AFormat & DT_NOPREFIX)) {
        caption = RemoveAccelMarks(caption);
        AFormat = (AFormat & ~DT_HIDEPREFIX) | DT_NOPREFIX;
    }
    // The rectangle is taken by value, so a drawing call that changes it can't shift the second
    // pass of a disabled caption.
    auto draw = [&](RECT r) {
        if (vertical)
            DrawVerticalText(dc, caption, r, AFormat);
        else
            DrawTextA(dc, caption.data(), static_cast<int>(caption.size()), &r, AFormat);
    };
    COLORREF oldText = GetTextColor(dc);
    int oldMode = SetBkMode(dc, TRANSPARENT);
    // The light copy, one pixel down and right, has to be drawn first so that the dark text lies
    // over it. An ordinary caption uses the text colour the DC already has.
    if (UseDisabledShadow) {
        SetTextColor(dc, ColorToColorRef(clBtnHighlight));
        RECT shadow = ARect;
        OffsetRect(&shadow, 1, 1);
        draw(shadow);
        SetTextColor(dc, ColorToColorRef(clBtnShadow));
    }
    draw(ARect);
    SetBkMode(dc, oldMode);
    SetTextColor(dc, oldText);
}

void TTbrItemViewer::PaintViewer(TCanvas* Canvas, const RECT& ARect, bool UseDisabledShadow, bool IsPushed,
                                 bool IsSelected)
{
    HDC dc = FontDC(Canvas);
    const bool look = UsesToolbarLook();
    const TTbrItemStyle style = FItem->ItemStyle();
    const TTbrItemOptions options = FItem->EffectiveOptions();
    const bool enabled = FItem->Enabled(), checked = FItem->Checked();
    // A disabled item can be selected but is never hot, so it gets the menu's selection bar but
    // not the raised or pushed effects.
    const bool hot = IsSelected && enabled;
    const bool submenu = (style & isHasSubmenu) != 0;
    const bool split = submenu && (style & isSplitButton);
    const bool arrow = look && submenu && !split && (options & ioArrow);
    const bool vertical = VerticalCaption();
    // For a split button this tells which part is pressed: pushed with the capture means the
    // button, pushed without it means the drop-down.
    const bool buttonCaptured = FView->Capture();
    const bool designing = (FItem->ComponentState() & csDesigning) != 0;
    // Read once up front, so the arrows drawn before and after the caption use the same colour.
    const TColor fontColor = Canvas->Font()->Color();
    TImageList* images = ShowsImage() ? ViewerImages() : nullptr;
    const int height = ARect.bottom - ARect.top;
    const int column = look ? 0 : MenuImageColumn(height);
    const int checkWidth = GetSystemMetrics(SM_CXMENUCHECK), checkHeight = GetSystemMetrics(SM_CYMENUCHECK);

    RECT r = ARect;
    // 1-2: the toolbar's frame and arrow parts.
    if (look) {
        RECT button = r;
        if (split)
            button.right -= SplitPartWidth;
        bool sunken = split ? (IsPushed && buttonCaptured) || checked : IsPushed || checked;
        if (hot || checked || designing)
            DrawEdge(dc, &button, sunken ? BDR_SUNKENOUTER : BDR_RAISEDINNER, BF_RECT);
        RECT arrowRect{};
        bool pointRight = false;
        if (split) {
            arrowRect = RECT{r.right - SplitPartWidth, r.top, r.right - 2, r.bottom};
            if (hot)
                DrawEdge(dc, &arrowRect, IsPushed && !buttonCaptured ? BDR_SUNKENOUTER : BDR_RAISEDINNER, BF_RECT);
        } else if (arrow) {
            pointRight = vertical;
            // The box is 8 pixels deep and ends 3 before the edge. Its other side starts at 0, as
            // does the menu's image column further down, so the drawing relies on ARect beginning
            // at 0, 0.
            arrowRect = vertical ? RECT{0, r.bottom - 11, r.right, r.bottom - 3} : RECT{r.right - 11, 0, r.right - 3, r.bottom};
            if (IsPushed)
                OffsetRect(&arrowRect, 1, 1);
        }
        if (split || arrow) {
            if (!enabled) {
                RECT shadow = arrowRect;
                OffsetRect(&shadow, 1, 1);
                DrawArrowTriangle(dc, shadow, pointRight, ColorToColorRef(clBtnHighlight));
                DrawArrowTriangle(dc, arrowRect, pointRight, ColorToColorRef(clBtnShadow));
            } else
                DrawArrowTriangle(dc, arrowRect, pointRight, ColorToColorRef(fontColor));
        }
        // 3: the content.
        r = button;
        // One pixel is left for the frame. The dither is filled before the content is moved, so
        // the pattern stays inside the frame while the caption and image shift.
        InflateRect(&r, -1, -1);
        if (checked && !hot)
            FillDither(dc, r);
        // Pushed or checked, the content moves by (1, 1), its far edges on the frame.
        if (checked || (hot && IsPushed && (!split || buttonCaptured)))
            OffsetRect(&r, 1, 1);
        // The arrow's share is taken off, so the caption is centred in what is left and not under
        // the arrow.
        if (arrow) {
            if (vertical)
                r.bottom -= ArrowPartSize;
            else
                r.right -= ArrowPartSize;
        }
    }

    // 4: the menu's selection.
    if (!look && IsSelected && Canvas->Brush()->Style() != bsClear) {
        RECT fill = ARect;
        // The bar starts to the right of the column when an image or a check mark stands there, as
        // that area gets its own frame. On a hot split item it also stops before the arrow part,
        // which is filled separately.
        if (images || checked)
            fill.left = column + 1;
        if (hot && split)
            fill.right -= checkWidth;
        Canvas->FillRect(fill);
    }

    // 5: the caption.
    Canvas->Brush()->SetStyle(bsClear);
    TFontStyles oldStyle = Canvas->Font()->Style();
    if (options & ioBold)
        Canvas->Font()->SetStyle(oldStyle | fsBold);
    // The font may just have become bold, so the DC is fetched again with the new font selected
    // before its metrics are read.
    dc = FontDC(Canvas);
    TEXTMETRICA metrics{};
    GetTextMetricsA(dc, &metrics);
    // The accelerator underline is hidden only while the view is set to hide it, hasn't been asked
    // to show it and the keyboard cues are off.
    UINT hidePrefix = (FView->Style() & vsHideAccelsUntilAsked) && !(FView->State() & vsShowAccels) &&
                              !KeyboardCuesShown()
                          ? DT_HIDEPREFIX
                          : 0;
    auto menuTextRect = [&](RECT t) {
        // This holds when the line has exactly the minimum height CalcSize gives to text alone,
        // such as 17 for a text height of 13. The centring box then loses its bottom pixel; a line
        // of 19 keeps it.
        if (height - metrics.tmHeight - metrics.tmExternalLeading == 4)
            --t.bottom;
        t.top += metrics.tmExternalLeading;
        return t;
    };
    if (ShowsCaption()) {
        RECT text = r;
        UINT format;
        if (look) {
            // The caption skips the image plus one pixel, the same amount CalcSize reserved.
            if (images) {
                if (vertical || (options & ioImageAbove))
                    text.top += images->Height() + 1;
                else
                    text.left += images->Width() + 1;
            }
            format = DT_SINGLELINE | DT_CENTER | DT_VCENTER;
        } else {
            text.left = column + 3;
            text = menuTextRect(text);
            format = DT_SINGLELINE | DT_VCENTER;
        }
        DrawItemCaption(Canvas, text, format | hidePrefix, UseDisabledShadow, CaptionText());
    }

    // 6: the menu's shortcut text.
    if (!look) {
        std::string shortcut = FItem->ShortCutText();
        if (!shortcut.empty()) {
            int width = Canvas->TextWidth(shortcut);
            RECT text = menuTextRect(RECT{ARect.right + ARect.top - ARect.bottom - width, ARect.top,
                                          ARect.right + ARect.top - ARect.bottom, ARect.bottom});
            DrawItemCaption(Canvas, text, DT_NOPREFIX | DT_SINGLELINE | DT_VCENTER, UseDisabledShadow, shortcut);
        }
    }
    // The caller's font style is restored before the remaining parts are drawn, and the DC is
    // fetched again to match.
    Canvas->Font()->SetStyle(oldStyle);
    dc = FontDC(Canvas);

    // 7: the menu's submenu arrow.
    if (!look && submenu) {
        if (split) {
            RECT part{ARect.right - checkWidth, ARect.top, ARect.right, ARect.bottom};
            // A hot split part is filled as well as framed, since the selection bar stopped short
            // of it. Otherwise a single line on the left divides it from the caption, sunken on a
            // selected disabled item and etched on the rest.
            if (hot)
                DrawEdge(dc, &part, BDR_SUNKENOUTER, BF_RECT | BF_MIDDLE);
            else if (IsSelected && !enabled)
                DrawEdge(dc, &part, BDR_SUNKENOUTER, BF_LEFT);
            else
                DrawEdge(dc, &part, EDGE_ETCHED, BF_LEFT);
        }
        int x = ARect.right - checkWidth, y = (ARect.top + ARect.bottom - checkHeight) / 2;
        if (!enabled && UseDisabledShadow) {
            DrawMenuArrowGlyph(dc, x + 1, y + 1, clBtnHighlight);
            DrawMenuArrowGlyph(dc, x, y, clBtnShadow);
        } else if (hot && split && IsPushed && !buttonCaptured)
            DrawMenuArrowGlyph(dc, x + 1, y + 1, clBtnText);
        else
            DrawMenuArrowGlyph(dc, x, y, fontColor);
    }

    // 8: the image and check area.
    RECT area;
    if (look) {
        // The content rectangle has already moved for a pushed or checked button, so the image
        // moves with it. In a plain 23 by 22 button a 16 by 16 image lands at 2, 3, and when
        // pushed at 3, 4.
        int w = images ? images->Width() : 0, h = images ? images->Height() : 0;
        area = vertical || (options & ioImageAbove) ? RECT{r.left, r.top, r.right, r.top + h + 2}
                                                    : RECT{r.left, r.top, r.left + w + 2, r.bottom};
    } else {
        area = RECT{0, 0, column, ARect.bottom};
        if ((images || checked) && (hot || checked)) {
            DrawEdge(dc, &area, checked ? BDR_SUNKENOUTER : BDR_RAISEDINNER, BF_RECT);
            // A selected item goes without the dither, just as a hot checked button does in the
            // toolbar look.
            if (checked && !IsSelected) {
                RECT inner = area;
                InflateRect(&inner, -1, -1);
                FillDither(dc, inner);
            }
        }
        // Done after the frame and the dither, so that just the image or check mark shifts and the
        // frame stays in place.
        if (checked)
            OffsetRect(&area, 1, 1);
    }

    // 9: the image, or the menu's check mark.
    if (images) {
        int x = (area.left + area.right - images->Width()) / 2, y = (area.top + area.bottom - images->Height()) / 2;
        // The list existing is enough to get here, as images is null whenever the item shows no
        // image. A checked menu item with an image thus gets the sunken frame instead of a check
        // mark.
        images->Draw(Canvas, x, y, FItem->ImageIndex(), enabled);
    } else if (!look && checked) {
        int cx = (area.left + area.right) / 2, cy = (area.top + area.bottom) / 2;
        if (FItem->RadioItem()) {
            // The dot fills a 5 by 5 box, and the light ring is drawn around it in a 7 by 7 box
            // with the same centre.
            DrawRoundRect(dc, RECT{cx - 3, cy - 3, cx + 2, cy + 2}, 2, clBtnText, true);
            DrawRoundRect(dc, RECT{cx - 4, cy - 4, cx + 3, cy + 3}, 6, clBtnHighlight, false);
        } else {
            // The dark tick is a closed outline that ends on its first point; the light line then
            // follows its lower side, one pixel further out.
            DrawPolyline(dc, cx - 2, cy + 1, {{-2, -2}, {0, 0}, {4, -4}, {4, -3}, {0, 1}, {-2, -1}, {-2, -2}},
                         clBtnText);
            DrawPolyline(dc, cx - 2, cy + 1, {{-3, -2}, {-3, -1}, {0, 2}, {5, -3}, {5, -5}}, clBtnHighlight);
        }
    }
}
