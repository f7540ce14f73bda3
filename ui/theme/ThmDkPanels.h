// Themed panel and text objects and the themed push button.
//
// A panel object paints its parent's background behind itself (Color clNone) and tracks
// "hot": the mouse move that finds it under the cursor makes it the one HotObject and starts
// the hover timer that all panel objects share (125 ms, made with the first and freed with
// the last); each tick asks the cursor again and the object loses hot once it is elsewhere.
// Finding the control under the cursor allows disabled windows, so moving onto a disabled
// neighbour still ends the hot state. Since the timer sees the mouse leave, a panel object asks
// for no system mouse tracking of its own (no CM_MOUSEENTER or CM_MOUSELEAVE reach it): under
// Wine that tracking cost as much as the rest of a move's handling. Pushed follows the left button and, with
// SpaceClicks, the space bar. With SmartFocus a press takes the focus only when the parent
// holds it already, so a click on a button never pulls the focus out of another container.
//
// A text object adds a caption drawn inside its Margins and text margins, with alignment,
// wrapping and accelerator rules, and sizes its height to the caption (AutoSize) on the shared
// work bitmap's canvas. Under right-to-left reading the alignment is mirrored once, by
// GetRealAlignment, before the flags reach DrawCaption. An empty caption measures as one line,
// so AutoSize never gives a text object a height of 0.
//
// The push button paints its face, caption, image and drop-down arrow through ActiveTheme. A
// drop-down click pops DropDownMenu up under the button; when the menu's loop returns, the
// mouse presses still queued on the button (the one that closed the menu) are dropped, so that
// the menu does not open again at once. All the queued mouse messages are taken out first and
// only then are the others posted back, in order: posting them back while still taking would
// take them again for ever.
#pragma once

#include "framework/Controls.h"
#include "framework/ExtCtrls.h"
#include "ui/theme/ThmThemes.h"

#include <memory>
#include <string>

class TChangeLink;
class TImageList;
class TPopupMenu;
class TTimer;

class TThmControlMargins : public TPersistent
{
public:
    std::string ClassName() const override { return "TThmControlMargins"; }
    const TPropList& PublishedProperties() const override;

    int Left() const { return FLeft; }
    void SetLeft(int Value) { SetValue(FLeft, Value); }
    int Top() const { return FTop; }
    void SetTop(int Value) { SetValue(FTop, Value); }
    int Right() const { return FRight; }
    void SetRight(int Value) { SetValue(FRight, Value); }
    int Bottom() const { return FBottom; }
    void SetBottom(int Value) { SetValue(FBottom, Value); }
    // Copies all four from another margins object with one notification.
    void Assign(TPersistent* Source) override;

    const TNotifyEvent& OnChange() const { return FOnChange; }
    void SetOnChange(TNotifyEvent Value) { FOnChange = std::move(Value); }

private:
    void SetValue(int& Field, int Value);
    void Change();

    int FLeft = 0, FTop = 0, FRight = 0, FBottom = 0;
    TNotifyEvent FOnChange;
};

constexpr uint8_t poDoubleBuffered = 0x01;

class TThmPanelObject : public TCustomControl
{
public:
    explicit TThmPanelObject(TComponent* AOwner);
    ~TThmPanelObject() override;
    std::string ClassName() const override { return "TThmPanelObject"; }

    bool Hot() const { return FHot; }
    bool Pushed() const { return FPushed; }
    uint8_t Options() const { return FOptions; }
    void SetOptions(uint8_t Value);
    bool SmartFocus() const { return FSmartFocus; }
    void SetSmartFocus(bool Value) { FSmartFocus = Value; }
    bool SpaceClicks() const { return FSpaceClicks; }
    void SetSpaceClicks(bool Value) { FSpaceClicks = Value; }
    const TNotifyEvent& OnMouseEnter() const { return FOnMouseEnter; }
    void SetOnMouseEnter(TNotifyEvent Value) { FOnMouseEnter = std::move(Value); }
    const TNotifyEvent& OnMouseLeave() const { return FOnMouseLeave; }
    void SetOnMouseLeave(TNotifyEvent Value) { FOnMouseLeave = std::move(Value); }

    void Invalidate() override;
    void WndProc(TMessage& Message) override;

protected:
    virtual void DoMouseEnter();
    virtual void DoMouseLeave();
    virtual int GetHeight() { return Height(); }
    virtual int GetWidth() { return Width(); }

    void BecomeHot();
    void LoseHot();
    bool SilentFocus() const { return FSilentFocus; }
    void SetPushed(bool Value) { FPushed = Value; }

    void CreateParams(TCreateParams& Params) override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseMove(TShiftState Shift, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void KeyDown(WORD& Key, TShiftState Shift) override;
    void KeyUp(WORD& Key, TShiftState Shift) override;

private:
    friend void HoverTimerTick();
    void CheckHover();
    void ReleaseHotObject();
    void WMEraseBkgnd(TMessage& Message);

    bool FHot = false;
    bool FPushed = false;
    bool FSilentFocus = false;
    uint8_t FOptions = 0;
    bool FSmartFocus = false;
    bool FSpaceClicks = false;
    TNotifyEvent FOnMouseEnter, FOnMouseLeave;
};

// The hover timer the panel objects share (nullptr while none lives) and the object that
// holds it.
TTimer* PanelHoverTimer();
TThmPanelObject* PanelHotObject();

enum TThmTextWrapping { twNone, twEndEllipsis, twPathEllipsis, twWrap };

class TThmTextObject : public TThmPanelObject
{
public:
    explicit TThmTextObject(TComponent* AOwner);
    ~TThmTextObject() override;
    std::string ClassName() const override { return "TThmTextObject"; }

    const std::string& Caption() const { return Text(); }
    void SetCaption(const std::string& Value) { SetText(Value); }
    TThmControlMargins* Margins() const { return FMargins.get(); }
    void SetMargins(TThmControlMargins* Value) { FMargins->Assign(Value); }
    bool ShowAccelChar() const { return FShowAccelChar; }
    void SetShowAccelChar(bool Value);
    TThmTextWrapping Wrapping() const { return FWrapping; }
    void SetWrapping(TThmTextWrapping Value);
    TAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TAlignment Value);

    void Loaded() override;
    void WndProc(TMessage& Message) override;
    // The alignment, mirrored under right-to-left reading.
    friend TAlignment GetRealAlignment(TThmTextObject* TextObject);

protected:
    virtual void AdjustFont(TFont* Font) {}
    virtual void CalcHeight(TCanvas* Canvas, int& Height);
    // Draws the caption into Rect, or measures it with DT_CALCRECT; the text's height.
    virtual int DrawCaption(TCanvas* Canvas, RECT& Rect, UINT Flags);
    virtual void Changed();
    virtual void GetFocusRect(const RECT& Rect, RECT& FocusRect) { FocusRect = RECT{}; }
    virtual void GetCaptionText(std::string& Text) { Text = Caption(); }
    virtual TAlignment GetAlignment() { return FAlignment; }
    virtual void GetTextMargins(RECT& Margins) { Margins = RECT{}; }

    // DrawText flags of Wrapping for painting or for measuring.
    UINT WrappingFlags(bool Measuring) const;
    // What DrawCaption starts with: the text (with the blank that makes an empty or "&" alone
    // caption measure one line), DT_RTLREADING added under right-to-left reading, and the
    // canvas font set and adjusted.
    std::string PrepareCaption(TCanvas* Canvas, UINT& Flags);
    // The client rectangle less Margins.
    RECT InnerRect();
    void AdjustHeight();
    bool CanAutoSize(int& NewWidth, int& NewHeight) override;
    void CreateParams(TCreateParams& Params) override;
    void CreateWnd() override;
    void FontChanged() override;
    void Paint() override;

private:
    bool AutoSizeAllowed() const;
    int NeededHeight();

    std::unique_ptr<TThmControlMargins> FMargins;
    bool FShowAccelChar = true;
    TThmTextWrapping FWrapping = twNone;
    TAlignment FAlignment = taLeftJustify;
    bool FAutoSizing = false;
};

TAlignment GetRealAlignment(TThmTextObject* TextObject);
// The screen's active control (the one with the focus) is Control or lies inside it.
bool ContainsActiveControl(TControl* Control);
// DrawFocusRect in black on white, the canvas's text and background colours kept.
void DrawBlackFocusRect(TCanvas* Canvas, const RECT& Rect);

enum TThmButtonStyle { bsNormal, bsFlat };
enum TThmButtonLayout { blGlyphLeft, blGlyphTop, blGlyphRight, blGlyphBottom };
// May veto a drop-down by clearing Allow.
using TThmDropDownEvent = std::function<void(TObject* Sender, bool& Allow)>;

class TThmCustomButton : public TThmTextObject
{
public:
    explicit TThmCustomButton(TComponent* AOwner);
    ~TThmCustomButton() override;
    std::string ClassName() const override { return "TThmCustomButton"; }

    bool AllowAllUnchecked() const { return FAllowAllUnchecked; }
    void SetAllowAllUnchecked(bool Value);
    int BorderSize() const { return FBorderSize; }
    void SetBorderSize(int Value);
    TThmButtonStyle ButtonStyle() const { return FButtonStyle; }
    void SetButtonStyle(TThmButtonStyle Value);
    bool Checked() const { return FChecked; }
    void SetChecked(bool Value);
    bool DropDownCombo() const { return FDropDownCombo; }
    void SetDropDownCombo(bool Value);
    TPopupMenu* DropDownMenu() const { return FDropDownMenu; }
    void SetDropDownMenu(TPopupMenu* Value);
    int GlyphSpacing() const { return FGlyphSpacing; }
    void SetGlyphSpacing(int Value);
    int GroupIndex() const { return FGroupIndex; }
    void SetGroupIndex(int Value);
    int ImageIndex() const { return FImageIndex; }
    void SetImageIndex(int Value);
    TImageList* Images() const { return FImages; }
    void SetImages(TImageList* Value);
    TThmButtonLayout Layout() const { return FLayout; }
    void SetLayout(TThmButtonLayout Value);
    TModalResult ModalResult() const { return FModalResult; }
    void SetModalResult(TModalResult Value) { FModalResult = Value; }
    bool Repeating() const { return FRepeating; }
    void SetRepeating(bool Value) { FRepeating = Value; }
    int RepeatDelay() const { return FRepeatDelay; }
    void SetRepeatDelay(int Value) { FRepeatDelay = Value; }
    int RepeatInterval() const { return FRepeatInterval; }
    void SetRepeatInterval(int Value) { FRepeatInterval = Value; }
    bool Default() const { return FDefault; }
    void SetDefault(bool Value);
    bool Cancel() const { return FCancel; }
    void SetCancel(bool Value) { FCancel = Value; }
    // Write-only: keeps the button hot when the mouse leaves it.
    void SetSuperActive(bool Value) { FSuperActive = Value; }
    const TThmDropDownEvent& OnDropDown() const { return FOnDropDown; }
    void SetOnDropDown(TThmDropDownEvent Value) { FOnDropDown = std::move(Value); }
    // The repeat timer while one exists.
    TTimer* RepeatTimer() const { return FRepeatTimer.get(); }

    void Click() override;
    void WndProc(TMessage& Message) override;

protected:
    virtual bool DoDropDown();
    // Describes the button for the theme; whether a DropDownMenu is set.
    virtual bool GetItemInfo(TThemeItemInfo& ItemInfo);
    virtual bool IsPointInButton(POINT Point);
    virtual void BeforeCaption(const RECT& Rect) {}

    void GetFocusRect(const RECT& Rect, RECT& FocusRect) override;
    TAlignment GetAlignment() override { return Alignment(); }
    void GetTextMargins(RECT& Margins) override;
    void CalcHeight(TCanvas* Canvas, int& Height) override;
    int DrawCaption(TCanvas* Canvas, RECT& Rect, UINT Flags) override;
    void DoMouseEnter() override;
    void DoMouseLeave() override;
    void Paint() override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseMove(TShiftState Shift, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    bool HasImage() const;
    void UpdateGroup();
    void RepeatTick();
    void FreeRepeatTimer();
    void DropDown();
    void DropQueuedPresses();
    void PropertyChanged(bool Resize);

    bool FAllowAllUnchecked = false;
    int FBorderSize = 4;
    TThmButtonStyle FButtonStyle = bsNormal;
    bool FChecked = false;
    bool FDropDownCombo = false;
    TPopupMenu* FDropDownMenu = nullptr;
    int FGlyphSpacing = 4;
    int FGroupIndex = 0;
    int FImageIndex = -1;
    TImageList* FImages = nullptr;
    std::unique_ptr<TChangeLink> FImageChangeLink;
    TThmButtonLayout FLayout = blGlyphLeft;
    TModalResult FModalResult = mrNone;
    bool FRepeating = false;
    int FRepeatDelay = 400;
    int FRepeatInterval = 100;
    bool FDefault = false;
    bool FCancel = false;
    bool FSuperActive = false;
    bool FInClick = false;
    bool FDropDownClick = false;
    std::unique_ptr<TTimer> FRepeatTimer;
    TThmDropDownEvent FOnDropDown;
};

class TThmButton : public TThmCustomButton
{
public:
    using TThmCustomButton::TThmCustomButton;
    std::string ClassName() const override { return "TThmButton"; }
    const TPropList& PublishedProperties() const override;
};
