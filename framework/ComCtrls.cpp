/*
 * Draws a status bar and a tool bar in their own Paint methods. A status panel holds only data and
 * reports changes to the bar that owns it, which rebuilds the joined window text and repaints.
 * Tool buttons are child controls of their bar: changing a button's parent, visibility or style
 * makes the bar run ArrangeButtons, which positions its visible buttons. When they paint, buttons
 * read the image list and the caption setting from the bar.
 */
#include "framework/ComCtrls.h"

#include <algorithm>

// ---- TStatusPanel ------------------------------------------------------------------------

int TStatusPanel::Index() const
{
    // Found by search; -1 means the bar does not hold this panel, which PanelChanged checks for.
    for (int i = 0; i < FStatusBar->PanelCount(); ++i)
        if (FStatusBar->Panels(i) == this)
            return i;
    return -1;
}

void TStatusPanel::SetText(const std::string& Value)
{
    if (Value != FText) {
        FText = Value;
        FStatusBar->PanelChanged(this);
    }
}

void TStatusPanel::SetWidth(int Value)
{
    if (Value != FWidth) {
        FWidth = Value;
        // A new width moves the panels to the right of this one, so the whole bar is repainted.
        FStatusBar->Invalidate();
    }
}

void TStatusPanel::SetStyle(TStatusPanelStyle Value)
{
    if (Value != FStyle) {
        FStyle = Value;
        FStatusBar->PanelChanged(this);
    }
}

// ---- TStatusBar --------------------------------------------------------------------------

TStatusBar::TStatusBar(TComponent* AOwner) : TCustomControl(AOwner)
{
    SetControlStyle(ControlStyle() | csOpaque);
    SetParentColor(false);
    SetColor(clBtnFace);
    SetBounds(0, 0, 200, 19);
    SetAlign(alBottom);
}

TStatusBar::~TStatusBar() = default;

TStatusPanel* TStatusBar::Panels(int Index) const
{
    if (Index < 0 || Index >= PanelCount())
        ListIndexError(Index);
    return FPanels[Index].get();
}

TStatusPanel* TStatusBar::AddPanel()
{
    FPanels.push_back(std::make_unique<TStatusPanel>(this));
    Invalidate();
    return FPanels.back().get();
}

RECT TStatusBar::PanelRect(int Index)
{
    RECT client = ClientRect();
    int x = 0;
    for (int i = 0; i < Index && i < PanelCount(); ++i)
        x += FPanels[i]->Width();
    // With a client area of 200 by 19 and two panels of width 50, panel 0 gets {2, 3, 48, 18};
    // panel 1 is last, so its own width is ignored and it gets {52, 3, 198, 18}. The max calls
    // keep a very narrow panel's right edge from falling left of its left edge.
    int right = Index == PanelCount() - 1 ? client.right : x + Panels(Index)->Width();
    // Inside the sunken frame, one pixel of margin on every side.
    return RECT{x + 2, client.top + 3, std::max(x + 2, right - 2), std::max<LONG>(client.top + 3, client.bottom - 1)};
}

void TStatusBar::PanelChanged(TStatusPanel* Panel)
{
    // The window's own text is the panels' texts separated by tabs, for tools that read
    // windows (accessibility, automation) as they read a system status bar.
    std::string text;
    for (int i = 0; i < PanelCount(); ++i)
        text += (i ? "\t" : "") + FPanels[i]->Text();
    // Set before the handle check, so the text is kept up to date even while the bar has no
    // window.
    SetText(text);
    if (!HandleAllocated())
        return;
    int index = Panel->Index();
    if (index < 0)
        return;
    RECT r = PanelRect(index);
    // PanelRect leaves out the sunken frame, which lies one pixel outside it; growing by 2 covers
    // the frame too.
    InflateRect(&r, 2, 2);
    InvalidateRect(Handle(), &r, FALSE);
}

void TStatusBar::Paint()
{
    TCanvas* canvas = Canvas();
    RECT client = ClientRect();
    canvas->Brush()->SetStyle(bsSolid);
    canvas->Brush()->SetColor(Color());
    canvas->FillRect(client);
    canvas->Font()->Assign(Font());
    for (int i = 0; i < PanelCount(); ++i) {
        RECT inner = PanelRect(i);
        RECT frame{inner.left - 1, inner.top - 1, inner.right + 1, inner.bottom + 1};
        DrawEdge(canvas->Handle(), &frame, BDR_SUNKENOUTER, BF_RECT);
        TStatusPanel* panel = FPanels[i].get();
        // An owner-drawn panel without a handler falls through and shows its text.
        if (panel->Style() == psOwnerDraw && FOnDrawPanel) {
            FOnDrawPanel(this, panel, inner);
            // The handler may have left another brush style behind.
            canvas->Brush()->SetStyle(bsSolid);
            continue;
        }
        canvas->Brush()->SetColor(Color());
        // An empty text is measured as a space so that a line height is still obtained. With inner
        // from 3 to 18 and a height of 13, the text starts at (21 - 13) / 2 = 4.
        SIZE size = canvas->TextExtent(panel->Text().empty() ? std::string(" ") : panel->Text());
        canvas->TextRect(inner, inner.left + 2, (inner.top + inner.bottom - size.cy) / 2, panel->Text());
    }
}

// ---- TToolButton -------------------------------------------------------------------------

TToolButton::TToolButton(TComponent* AOwner) : TCustomControl(AOwner)
{
    SetControlStyle(ControlStyle() | csOpaque);
    SetBounds(0, 0, 23, 22);
}

TToolBar* TToolButton::ToolBar() const
{
    // Null when the button has no parent or sits on something other than a tool bar, so callers
    // test it.
    return dynamic_cast<TToolBar*>(Parent());
}

void TToolButton::SetParent(TWinControl* AParent)
{
    // The parent changes first, because ToolBar() looks at the current parent.
    TCustomControl::SetParent(AParent);
    if (TToolBar* bar = ToolBar())
        bar->ArrangeButtons();
}

void TToolButton::SetVisible(bool Value)
{
    if (Value == Visible())
        return;
    TCustomControl::SetVisible(Value);
    if (TToolBar* bar = ToolBar())
        bar->ArrangeButtons();
}

void TToolButton::SetEnabled(bool Value)
{
    if (Value == Enabled())
        return;
    TCustomControl::SetEnabled(Value);
    // Drops a press in progress, so a button disabled while held down does not stay drawn sunken.
    FDown = false;
    Invalidate();
}

void TToolButton::SetImageIndex(int Value)
{
    if (Value != FImageIndex) {
        FImageIndex = Value;
        Invalidate();
    }
}

void TToolButton::SetStyle(TToolButtonStyle Value)
{
    if (Value != FStyle) {
        FStyle = Value;
        if (TToolBar* bar = ToolBar())
            bar->ArrangeButtons();
        Invalidate();
    }
}

void TToolButton::Click()
{
    // Separators and disabled buttons swallow the click here, whoever calls Click.
    if (Enabled() && FStyle == tbsButton)
        TCustomControl::Click();
}

void TToolButton::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    if (Button == mbLeft && Enabled()) {
        FDown = true;
        Invalidate();
    }
    TCustomControl::MouseDown(Button, Shift, X, Y);
}

void TToolButton::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    if (Button == mbLeft && FDown) {
        FDown = false;
        Invalidate();
    }
    TCustomControl::MouseUp(Button, Shift, X, Y);
}

void TToolButton::Paint()
{
    TCanvas* canvas = Canvas();
    RECT r = ClientRect();
    TColor face = Parent() ? Parent()->Color() : clBtnFace;
    canvas->Brush()->SetStyle(bsSolid);
    canvas->Brush()->SetColor(face);
    canvas->FillRect(r);
    if (FStyle == tbsSeparator) {
        // For an 8 by 22 separator this gives {3, 2, 5, 20}; only its left edge is drawn, as an
        // etched line.
        RECT line{r.right / 2 - 1, r.top + 2, r.right / 2 + 1, r.bottom - 2};
        DrawEdge(canvas->Handle(), &line, EDGE_ETCHED, BF_LEFT);
        return;
    }
    if (FDown)
        DrawEdge(canvas->Handle(), &r, BDR_SUNKENOUTER, BF_RECT);
    TToolBar* bar = ToolBar();
    TImageList* images = bar ? bar->Images() : nullptr;
    int shift = FDown ? 1 : 0;
    // The bottom edge stands for "no image above": the test further down then centres the caption
    // vertically.
    int textTop = r.bottom;
    if (images && FImageIndex >= 0) {
        int x = (r.right - images->Width()) / 2 + shift;
        // images is null without a bar, so bar is valid here. A 16 by 16 image on a 23 by 22
        // button without captions goes to (3, 3), or (4, 4) while pressed.
        int y = bar->ShowCaptions() ? 3 + shift : (r.bottom - images->Height()) / 2 + shift;
        images->Draw(canvas, x, y, FImageIndex, Enabled());
        textTop = y + images->Height() + 1;
    }
    if (bar && bar->ShowCaptions() && !Text().empty()) {
        canvas->Font()->Assign(Font());
        canvas->Font()->SetColor(Enabled() ? clBtnText : clGrayText);
        canvas->Brush()->SetStyle(bsClear);
        SIZE size = canvas->TextExtent(Text());
        int top = textTop < r.bottom ? textTop : (r.bottom - size.cy) / 2;
        canvas->TextRect(r, (r.right - size.cx) / 2 + shift, top, Text());
        canvas->Brush()->SetStyle(bsSolid);
    }
}

// ---- TToolBar ----------------------------------------------------------------------------

TToolBar::TToolBar(TComponent* AOwner) : TCustomControl(AOwner)
{
    SetControlStyle(ControlStyle() | csAcceptsControls | csOpaque);
    SetParentColor(false);
    SetColor(clBtnFace);
    SetBounds(0, 0, 200, 29);
    SetAlign(alTop);
}

void TToolBar::SetImages(TImageList* Value)
{
    // The old list stops reporting to this bar; the new one will report its destruction, upon
    // which Notification clears FImages.
    if (FImages)
        FImages->RemoveFreeNotification(this);
    FImages = Value;
    if (FImages)
        FImages->FreeNotification(this);
    Invalidate();
    // Buttons paint the images themselves, so they must be repainted as well.
    for (int i = 0; i < ButtonCount(); ++i)
        Buttons(i)->Invalidate();
}

void TToolBar::Notification(TComponent* AComponent, TOperation Operation)
{
    TCustomControl::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FImages)
        FImages = nullptr;
}

void TToolBar::SetShowCaptions(bool Value)
{
    if (Value != FShowCaptions) {
        FShowCaptions = Value;
        ArrangeButtons();
    }
}

void TToolBar::SetButtonSize(int AWidth, int AHeight)
{
    FButtonWidth = AWidth;
    FButtonHeight = AHeight;
    ArrangeButtons();
}

int TToolBar::ButtonCount() const
{
    int n = 0;
    for (int i = 0; i < ControlCount(); ++i)
        if (dynamic_cast<TToolButton*>(Controls(i)))
            ++n;
    return n;
}

TToolButton* TToolBar::Buttons(int Index) const
{
    // Index counts tool buttons alone, hidden ones and separators included; other child controls
    // are skipped.
    int n = 0;
    for (int i = 0; i < ControlCount(); ++i)
        if (auto* button = dynamic_cast<TToolButton*>(Controls(i))) {
            if (n == Index)
                return button;
            ++n;
        }
    ListIndexError(Index);
}

void TToolBar::ArrangeButtons()
{
    if (IsDestroying())
        return;
    int x = 2;
    for (int i = 0; i < ControlCount(); ++i) {
        auto* button = dynamic_cast<TToolButton*>(Controls(i));
        if (!button || !button->Visible())
            continue;
        // Hidden buttons take no room. With the default width, a button, a separator and a button
        // start at x = 2, 25 and 33.
        int width = button->Style() == tbsSeparator ? 8 : FButtonWidth;
        button->SetBounds(x, 2, width, FButtonHeight);
        x += width;
    }
}

void TToolBar::Resize()
{
    TCustomControl::Resize();
    ArrangeButtons();
}

void TToolBar::Paint()
{
    Canvas()->Brush()->SetColor(Color());
    Canvas()->FillRect(ClientRect());
}
