/*
 * Implements a layered family of windowed controls: a panel base that tracks hover and press, a
 * text control that sizes its own height, and a button drawn through the active theme. All panels
 * share one timer and one hot object; a mouse move makes a panel hot, and the timer later notices
 * that the cursor has gone. The text layer measures and draws with the same caption routine, first
 * with DT_CALCRECT, then for real. The button adds a picture, a drop-down menu, groups and
 * auto-repeat, and gathers its state into one item record for each theme call. Its clicks from
 * mouse, keyboard and repeat timer meet in Click, where flags set by the caller choose between a
 * plain click, a toggle and opening the menu.
 */
#include "ui/theme/ThmDkPanels.h"

#include "framework/Forms.h"
#include "framework/ImgList.h"
#include "framework/Menus.h"
#include "framework/StdCtrls.h"
#include "framework/TypInfo.h"
#include "ui/theme/Thm.h"
#include "ui/theme/ThmUtils.h"

#include <windowsx.h>

#include <algorithm>
#include <vector>

namespace {

// Milliseconds between checks, so a cursor that leaves without another panel noticing it is found
// out up to 125 ms later.
constexpr unsigned kHoverInterval = 125;

// Made by the first panel and deleted with the last, counted by gPanelCount. It runs only while
// gHotObject is set.
TTimer* gHoverTimer = nullptr;
int gPanelCount = 0;
// Not owned. A panel clears it in its destructor, so the timer cannot call a dead object.
TThmPanelObject* gHotObject = nullptr;

// Margins are taken off without clamping: {0, 0, 100, 30} less 4 on each side gives {4, 4, 96,
// 26}, but margins wider than the rectangle leave right below left.
RECT Shrunk(RECT R, int Left, int Top, int Right, int Bottom)
{
    R.left += Left;
    R.top += Top;
    R.right -= Right;
    R.bottom -= Bottom;
    return R;
}

// Clears a flag when the scope ends, by whatever path.
struct TClearOnExit
{
    // Held by reference, so the flag must outlive the guard. The guard only clears; setting the
    // flag is left to the code that makes it.
    bool& Flag;
    ~TClearOnExit() { Flag = false; }
};

UINT AlignmentFlags(TAlignment Alignment)
{
    switch (Alignment) {
    case taRightJustify: return DT_RIGHT;
    case taCenter: return DT_CENTER;
    default: return DT_LEFT;
    }
}

} // namespace

void HoverTimerTick()
{
    if (gHotObject)
        gHotObject->CheckHover();
}

TTimer* PanelHoverTimer()
{
    return gHoverTimer;
}

TThmPanelObject* PanelHotObject()
{
    return gHotObject;
}

// ---- TThmControlMargins ---------------------------------------------------------------------

const TPropList& TThmControlMargins::PublishedProperties() const
{
    using C = TThmControlMargins;
    // Built on the first call and shared by all instances afterwards, with the inherited
    // properties ahead of these four.
    static const TPropList List = InheritProperties(TPersistent::PublishedProperties(), {
        IntegerProp<C>("Left", &C::Left, &C::SetLeft, 0),
        IntegerProp<C>("Top", &C::Top, &C::SetTop, 0),
        IntegerProp<C>("Right", &C::Right, &C::SetRight, 0),
        IntegerProp<C>("Bottom", &C::Bottom, &C::SetBottom, 0),
    });
    return List;
}

// An unchanged value ends here without a notification, so setting the same margin twice does not
// make the owner measure and repaint again.
void TThmControlMargins::SetValue(int& Field, int Value)
{
    if (Field == Value)
        return;
    Field = Value;
    Change();
}

void TThmControlMargins::Change()
{
    if (FOnChange)
        FOnChange(this);
}

// The four fields are copied directly, not through their setters, so the owner hears one change
// instead of up to four. A source of another type, or none, is left to the base class.
void TThmControlMargins::Assign(TPersistent* Source)
{
    auto* source = dynamic_cast<TThmControlMargins*>(Source);
    if (!source) {
        TPersistent::Assign(Source);
        return;
    }
    FLeft = source->FLeft;
    FTop = source->FTop;
    FRight = source->FRight;
    FBottom = source->FBottom;
    Change();
}

// ---- TThmPanelObject ------------------------------------------------------------------------

TThmPanelObject::TThmPanelObject(TComponent* AOwner) : TCustomControl(AOwner)
{
    // csOpaque is taken out because a panel whose colour is clNone shows its parent's background
    // and so does not cover its whole area by itself.
    SetControlStyle((ControlStyle() | csAcceptsControls | csClickEvents | csDoubleClicks) & ~csOpaque);
    if (!gHoverTimer) {
        gHoverTimer = new TTimer(nullptr);
        gHoverTimer->SetEnabled(false);
        gHoverTimer->SetInterval(kHoverInterval);
        gHoverTimer->SetOnTimer([](TObject*) { HoverTimerTick(); });
    }
    ++gPanelCount;
    SetParentColor(false);
    SetColor(clNone);
    AddControlListener(this);
}

TThmPanelObject::~TThmPanelObject()
{
    // The listener and the hot reference go first, while the object is still whole.
    // ReleaseHotObject also stops the shared timer, so it has to run before the last panel deletes
    // that timer.
    RemoveControlListener(this);
    if (gHotObject == this)
        ReleaseHotObject();
    if (--gPanelCount == 0) {
        delete gHoverTimer;
        gHoverTimer = nullptr;
    }
}

void TThmPanelObject::ReleaseHotObject()
{
    gHotObject = nullptr;
    if (gHoverTimer)
        gHoverTimer->SetEnabled(false);
}

// At run time the window class loses its redraw-on-resize styles, so a size change repaints only
// the newly exposed part. In the designer the full redraw stays.
void TThmPanelObject::CreateParams(TCreateParams& Params)
{
    TCustomControl::CreateParams(Params);
    if (!(ComponentState() & csDesigning))
        Params.WindowClass.style &= ~(CS_HREDRAW | CS_VREDRAW);
}

// The window is made again for every real change of options, so callers must expect the handle to
// differ afterwards.
void TThmPanelObject::SetOptions(uint8_t Value)
{
    if (Value == FOptions)
        return;
    FOptions = Value;
    SetDoubleBuffered((Value & poDoubleBuffered) != 0);
    RecreateWnd();
}

void TThmPanelObject::Invalidate()
{
    // Double-buffered, the paint erases into its buffer: the window's own erase would be lost.
    if (HandleAllocated())
        InvalidateRect(Handle(), nullptr, !DoubleBuffered());
}

void TThmPanelObject::DoMouseEnter()
{
    if (FOnMouseEnter)
        FOnMouseEnter(this);
}

void TThmPanelObject::DoMouseLeave()
{
    if (FOnMouseLeave)
        FOnMouseLeave(this);
}

// Enters the hot state once: a disabled or already hot object is passed over, so DoMouseEnter is
// not repeated while the cursor stays.
void TThmPanelObject::BecomeHot()
{
    if (Enabled() && !FHot) {
        FHot = true;
        DoMouseEnter();
    }
}

// Does nothing on a disabled object, which is why WndProc takes the hot state down by itself when
// the object is disabled.
void TThmPanelObject::LoseHot()
{
    if (!Enabled() || !FHot)
        return;
    // Cleared before DoMouseLeave runs, because a leave handler may make the object hot again at
    // once, as the button does when FSuperActive is set, and BecomeHot refuses an object that is
    // still hot.
    FHot = false;
    if (gHotObject == this)
        ReleaseHotObject();
    DoMouseLeave();
    Invalidate();
}

// Asks which control lies under the cursor, disabled ones included. A child control lying on the
// panel counts as having left the panel.
void TThmPanelObject::CheckHover()
{
    POINT cursor;
    GetCursorPos(&cursor);
    if (FindDragTarget(cursor, true) != this)
        LoseHot();
}

void TThmPanelObject::MouseMove(TShiftState Shift, int X, int Y)
{
    // Once this object holds the timer, what lies under the cursor matters only while it holds
    // the mouse too: the timer's check finds the cursor gone otherwise.
    if (gHotObject != this || MouseCapture()) {
        // The position arrives in client coordinates, while FindDragTarget works on the screen.
        POINT at{X, Y};
        ClientToScreen(Handle(), &at);
        TControl* under = FindDragTarget(at, true);
        if (under == this) {
            if (gHotObject != this) {
                // The timer passes straight to this object, running on.
                TThmPanelObject* previous = gHotObject;
                // Set before the previous object loses its hot state: LoseHot stops the timer only
                // when it finds itself in gHotObject, and here it finds the new object instead.
                gHotObject = this;
                if (previous)
                    previous->LoseHot();
                gHoverTimer->SetEnabled(true);
                BecomeHot();
            }
        } else if (MouseCapture() && FHot) {
            // With the button held, dragging off ends the hot state at once rather than at the
            // next tick. That also empties gHotObject, so dragging back passes through the branch
            // above and makes the object hot again.
            LoseHot();
        }
    }
    TCustomControl::MouseMove(Shift, X, Y);
}

// The press is recorded even without focus or hover, then the object becomes hot and may take the
// focus. With FSmartFocus it takes the focus only when the focused control already lies inside its
// parent, so a click on a toolbar, for instance, leaves the focus in the document.
void TThmPanelObject::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    if (Button == mbLeft && !FPushed) {
        FPushed = true;
        Invalidate();
    }
    if (Enabled())
        BecomeHot();
    if (CanFocus()) {
        if (!FSmartFocus) {
            SetFocus();
        } else if (Parent() && ContainsActiveControl(Parent())) {
            // The guard clears FSilentFocus even if SetFocus throws. The flag is set for the
            // length of that call alone, so it marks a focus change caused by this press.
            TClearOnExit silent{FSilentFocus};
            FSilentFocus = true;
            SetFocus();
        }
    }
    TCustomControl::MouseDown(Button, Shift, X, Y);
}

void TThmPanelObject::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    FPushed = false;
    Invalidate();
    TCustomControl::MouseUp(Button, Shift, X, Y);
}

// Key repeat calls this again and again while the space bar is held. That only sets FPushed once
// more, as the click waits for KeyUp.
void TThmPanelObject::KeyDown(WORD& Key, TShiftState Shift)
{
    if (Key == VK_SPACE && FSpaceClicks) {
        FPushed = true;
        Invalidate();
    }
    TCustomControl::KeyDown(Key, Shift);
}

void TThmPanelObject::KeyUp(WORD& Key, TShiftState Shift)
{
    // FPushed must still be set: when the focus was lost in between, WM_KILLFOCUS has cleared it
    // and the release of the key makes no click.
    if (Key == VK_SPACE && FSpaceClicks && FPushed) {
        FPushed = false;
        Click();
        Invalidate();
    }
    TCustomControl::KeyUp(Key, Shift);
}

// Reports the background as erased in every case, so the default erase does not follow.
void TThmPanelObject::WMEraseBkgnd(TMessage& Message)
{
    Message.Result = 1;
    // A double-buffered object fills only when LParam repeats the device context given in WParam.
    // An erase of the window itself lacks that mark and is skipped, since the buffer will cover
    // it.
    if (DoubleBuffered() && Message.WParam != WPARAM(Message.LParam))
        return;
    HDC dc = reinterpret_cast<HDC>(Message.WParam);
    RECT client = ClientRect();
    if (Color() == clNone)
        PaintParentBackground(this, dc, client);
    else
        FillRectColor(dc, client, Color());
}

// Adds hover, focus, colour and theme handling around the inherited message loop. Several cases
// call the base first, so that Enabled, the focus or the colour has its new value when the repaint
// is asked for.
void TThmPanelObject::WndProc(TMessage& Message)
{
    // During destruction messages go straight to the base, so none of the handling below touches
    // state that is being taken apart.
    if (IsDestroying()) {
        TCustomControl::WndProc(Message);
        return;
    }
    switch (Message.Msg) {
    case WM_ERASEBKGND:
        WMEraseBkgnd(Message);
        return;
    case WM_KILLFOCUS:
        TCustomControl::WndProc(Message);
        // A press that was under way ends with the focus. Without this the object would stay drawn
        // as pushed, because the key or button release may go to another window.
        FPushed = false;
        Invalidate();
        return;
    case WM_SETFOCUS:
        // No scrolling container here would bring the control into view.
        TCustomControl::WndProc(Message);
        Invalidate();
        return;
    case CM_PARENTCOLORCHANGED:
        // A WParam of 0 means that no colour came along, so the parent's effective colour is put
        // into LParam and WParam is set to 1 to say so.
        if (Message.WParam == 0) {
            Message.WParam = 1;
            Message.LParam = static_cast<LPARAM>(GetEffectiveColor(Parent()));
        }
        TCustomControl::WndProc(Message);
        Invalidate();
        return;
    case CM_ENABLEDCHANGED:
        // Enabled is already false here and LoseHot would return at once, so its steps are
        // repeated by hand. WM_CANCELMODE then ends a mouse press in progress; the button also
        // drops its repeat timer on it.
        if (!Enabled() && FHot) {
            FHot = false;
            if (gHotObject == this)
                ReleaseHotObject();
            DoMouseLeave();
            Invalidate();
            Perform(WM_CANCELMODE);
        }
        TCustomControl::WndProc(Message);
        return;
    case WM_MOUSEMOVE:
        // The shared hover timer sees the mouse leave: no system tracking per object.
        TControl::WndProc(Message);
        return;
    case WM_CONTROLTHEMENOTIFY:
        if (HandleAllocated())
            InvalidateRect(Handle(), nullptr, TRUE);
        Message.Result = 0;
        return;
    default:
        TCustomControl::WndProc(Message);
    }
}

// ---- TThmTextObject -------------------------------------------------------------------------

TThmTextObject::TThmTextObject(TComponent* AOwner)
    : TThmPanelObject(AOwner), FMargins(std::make_unique<TThmControlMargins>())
{
    SetControlStyle(ControlStyle() | csDoubleClicks);
    // The handler captures this, so the destructor detaches it before the margins object goes.
    FMargins->SetOnChange([this](TObject*) { Changed(); });
    SetOptions(poDoubleBuffered);
    SetAutoSize(true);
    SetWidth(100);
}

TThmTextObject::~TThmTextObject()
{
    FMargins->SetOnChange(nullptr);
}

// Puts back the horizontal redraw that the panel took out: centred or right-aligned text moves
// when the width changes, so the old part of the window has to be painted again too.
void TThmTextObject::CreateParams(TCreateParams& Params)
{
    TThmPanelObject::CreateParams(Params);
    if (!(ComponentState() & csDesigning))
        Params.WindowClass.style |= CS_HREDRAW;
}

// The height cannot be fitted before a handle exists, so it is caught up here and, for a control
// read from a stream, again in Loaded.
void TThmTextObject::CreateWnd()
{
    TThmPanelObject::CreateWnd();
    AdjustHeight();
}

void TThmTextObject::Loaded()
{
    TThmPanelObject::Loaded();
    AdjustHeight();
}

void TThmTextObject::SetShowAccelChar(bool Value)
{
    if (Value == FShowAccelChar)
        return;
    FShowAccelChar = Value;
    Changed();
}

void TThmTextObject::SetWrapping(TThmTextWrapping Value)
{
    if (Value == FWrapping)
        return;
    FWrapping = Value;
    Changed();
}

// Alignment moves the text sideways but leaves its height alone, so a repaint is enough and
// Changed is not called.
void TThmTextObject::SetAlignment(TAlignment Value)
{
    if (Value == FAlignment)
        return;
    FAlignment = Value;
    Invalidate();
}

void TThmTextObject::Changed()
{
    Invalidate();
    AdjustHeight();
}

// The gate for both sizing paths. FAutoSizing stops the SetBounds in AdjustHeight from coming back
// through CanAutoSize and measuring again.
bool TThmTextObject::AutoSizeAllowed() const
{
    return HandleAllocated() && AutoSize() && !(ComponentState() & (csLoading | csReading)) && !FAutoSizing;
}

// Measures on a shared work bitmap's canvas, so no paint has to be in progress and the control's
// own canvas is not touched.
int TThmTextObject::NeededHeight()
{
    int height = 0;
    CalcHeight(SmallWorkBitmap()->Canvas(), height);
    return height;
}

void TThmTextObject::AdjustHeight()
{
    if (!AutoSizeAllowed())
        return;
    FAutoSizing = true;
    TClearOnExit done{FAutoSizing};
    SetBounds(Left(), Top(), Width(), NeededHeight());
}

// Only the height is replaced; the width stays as the caller proposes it, because wrapped text is
// measured within the present width.
bool TThmTextObject::CanAutoSize(int& NewWidth, int& NewHeight)
{
    if (!AutoSizeAllowed())
        return false;
    NewHeight = NeededHeight();
    return true;
}

// DT_SINGLELINE is added only for drawing. twWrap uses the same flag in both passes, so the
// measured height fits the lines that are drawn.
UINT TThmTextObject::WrappingFlags(bool Measuring) const
{
    switch (FWrapping) {
    case twEndEllipsis: return Measuring ? DT_END_ELLIPSIS : DT_SINGLELINE | DT_END_ELLIPSIS;
    case twPathEllipsis: return Measuring ? DT_PATH_ELLIPSIS : DT_SINGLELINE | DT_PATH_ELLIPSIS;
    case twWrap: return DT_WORDBREAK;
    default: return Measuring ? 0 : DT_SINGLELINE;
    }
}

// Readies both text and canvas, so measuring and drawing use the same font. Flags is changed in
// place: the caller's later text calls then carry the reading direction as well.
std::string TThmTextObject::PrepareCaption(TCanvas* Canvas, UINT& Flags)
{
    std::string text;
    GetCaptionText(text);
    // An empty caption, or a lone accelerator mark that draws nothing, would measure as no height.
    // The added space gives it one line; it is added for measuring only.
    if ((Flags & DT_CALCRECT) && (text.empty() || text == "&"))
        text += ' ';
    if (UseRightToLeftReading())
        Flags |= DT_RTLREADING;
    Canvas->Font()->Assign(Font());
    AdjustFont(Canvas->Font());
    return text;
}

RECT TThmTextObject::InnerRect()
{
    return Shrunk(ClientRect(), FMargins->Left(), FMargins->Top(), FMargins->Right(), FMargins->Bottom());
}

void TThmTextObject::CalcHeight(TCanvas* Canvas, int& Height)
{
    // Used as four distances, one for each side, not as a rectangle with a position.
    RECT text;
    GetTextMargins(text);
    RECT r = Shrunk(InnerRect(), text.left, text.top, text.right, text.bottom);
    Height = DrawCaption(Canvas, r, WrappingFlags(true) | DT_CALCRECT | DT_EXPANDTABS) + text.top + text.bottom +
             FMargins->Top() + FMargins->Bottom();
}

// Gives back the text height in both modes. DT_VCENTER is dropped while measuring because vertical
// placing is done by the callers from the height returned here.
int TThmTextObject::DrawCaption(TCanvas* Canvas, RECT& Rect, UINT Flags)
{
    const std::string text = PrepareCaption(Canvas, Flags);
    if (Flags & DT_CALCRECT)
        return Canvas->DrawTextEx(text, Rect, Flags & ~DT_VCENTER);
    if (Enabled())
        return Canvas->DrawTextEx(text, Rect, Flags);
    // Disabled: embossed, a highlight one pixel down and right under the shadow.
    RECT r = Rect;
    OffsetRect(&r, 1, 1);
    Canvas->Font()->SetColor(clBtnHighlight);
    Canvas->DrawTextEx(text, r, Flags);
    Canvas->Font()->SetColor(clBtnShadow);
    return Canvas->DrawTextEx(text, Rect, Flags);
}

void TThmTextObject::Paint()
{
    TCanvas* canvas = Canvas();
    RECT r = InnerRect();
    if (Focused()) {
        RECT focus;
        GetFocusRect(r, focus);
        DrawBlackFocusRect(canvas, focus);
    }
    UINT flags = WrappingFlags(false) | AlignmentFlags(GetRealAlignment(this)) | DT_EXPANDTABS |
                 (FShowAccelChar ? 0 : DT_NOPREFIX);
    // With a clear brush the text is drawn without a filled box behind it, so the background stays
    // visible. It goes back to solid at the end for later painting on this canvas.
    canvas->Brush()->SetStyle(bsClear);
    RECT text;
    GetTextMargins(text);
    r = Shrunk(r, text.left, text.top, text.right, text.bottom);
    // Measuring overwrites its rectangle, so it works on a copy and r keeps the full width that
    // the alignment needs.
    RECT measured = r;
    int height = DrawCaption(canvas, measured, WrappingFlags(true) | DT_CALCRECT | DT_EXPANDTABS);
    // Centres the text block: in a rectangle from 0 to 30 a height of 13 gives top 8 and bottom
    // 21. Text taller than the rectangle runs over it at both ends.
    r.top = (r.top + r.bottom - height) / 2;
    r.bottom = r.top + height;
    DrawCaption(canvas, r, flags);
    canvas->Brush()->SetStyle(bsSolid);
}

void TThmTextObject::FontChanged()
{
    TThmPanelObject::FontChanged();
    AdjustHeight();
}

void TThmTextObject::WndProc(TMessage& Message)
{
    if (IsDestroying()) {
        TThmPanelObject::WndProc(Message);
        return;
    }
    switch (Message.Msg) {
    case CM_ENABLEDCHANGED:
        TThmPanelObject::WndProc(Message);
        // The panel repaints on this message only when it was hot, while the text looks different
        // when disabled in every case.
        Invalidate();
        return;
    case CM_TEXTCHANGED:
        TThmPanelObject::WndProc(Message);
        Invalidate();
        AdjustHeight();
        return;
    default:
        TThmPanelObject::WndProc(Message);
    }
}

// For right-to-left reading left and right change places and centre stays. The result is for
// drawing only; the stored property is not altered.
TAlignment GetRealAlignment(TThmTextObject* TextObject)
{
    TAlignment alignment = TextObject->GetAlignment();
    if (TextObject->UseRightToLeftReading()) {
        if (alignment == taLeftJustify)
            return taRightJustify;
        if (alignment == taRightJustify)
            return taLeftJustify;
    }
    return alignment;
}

// Climbs from the focused control through its parents, so the control itself counts as containing
// the focus. If the focus is nowhere, or in a window that is no control here, the loop does not
// start and the answer is false.
bool ContainsActiveControl(TControl* Control)
{
    for (TControl* c = TWinControl::FindControl(GetFocus()); c; c = c->Parent())
        if (c == Control)
            return true;
    return false;
}

// DrawFocusRect takes its dot pattern from the device context's colours. Fixing them to black and
// white keeps the pattern the same whatever was drawn before, and the old colours are put back
// afterwards.
void DrawBlackFocusRect(TCanvas* Canvas, const RECT& Rect)
{
    HDC dc = Canvas->Handle();
    COLORREF text = SetTextColor(dc, RGB(0, 0, 0));
    COLORREF back = SetBkColor(dc, RGB(255, 255, 255));
    DrawFocusRect(dc, &Rect);
    SetTextColor(dc, text);
    SetBkColor(dc, back);
}

// ---- TThmCustomButton -----------------------------------------------------------------------

TThmCustomButton::TThmCustomButton(TComponent* AOwner)
    : TThmTextObject(AOwner), FImageChangeLink(std::make_unique<TChangeLink>())
{
    SetAlignment(taCenter);
    FImageChangeLink->SetOnChange([this](TObject*) { PropertyChanged(true); });
    SetSmartFocus(true);
    SetSpaceClicks(true);
    SetTabStop(true);
    // The high bit of GetVersion is clear on the NT line of Windows. Where double-byte input is
    // enabled there, the input method is closed, as a button takes no text.
    if (GetSystemMetrics(SM_DBCSENABLED) && (GetVersion() & 0x80000000u) == 0)
        SetImeMode(imClose);
}

TThmCustomButton::~TThmCustomButton()
{
    // The timer goes first, since its handler calls into this object. The change link is taken off
    // the image list before it is destroyed with the other members.
    FRepeatTimer.reset();
    if (FImages)
        FImages->UnRegisterChanges(FImageChangeLink.get());
}

void TThmCustomButton::PropertyChanged(bool Resize)
{
    Invalidate();
    if (Resize)
        AdjustHeight();
}

void TThmCustomButton::SetAllowAllUnchecked(bool Value)
{
    if (Value == FAllowAllUnchecked)
        return;
    FAllowAllUnchecked = Value;
    UpdateGroup();
}

void TThmCustomButton::SetBorderSize(int Value)
{
    if (Value == FBorderSize)
        return;
    FBorderSize = Value;
    PropertyChanged(true);
}

void TThmCustomButton::SetButtonStyle(TThmButtonStyle Value)
{
    if (Value == FButtonStyle)
        return;
    FButtonStyle = Value;
    PropertyChanged(false);
}

// Checking needs a group, so with FGroupIndex 0 a true value is ignored. A checked button ignores
// every call unless FAllowAllUnchecked is set: clicking the checked one of a group leaves it
// checked, and it is cleared only when another button of the group is checked.
void TThmCustomButton::SetChecked(bool Value)
{
    if (Value && FGroupIndex == 0)
        return;
    if (Value == FChecked || (FChecked && !FAllowAllUnchecked))
        return;
    FChecked = Value;
    Invalidate();
    if (Value)
        UpdateGroup();
}

// A group is made of the buttons with the same nonzero index under the same parent. This button
// prevails: if it is checked the others are cleared, and its FAllowAllUnchecked is copied to all
// of them, so the rule stays the same across the group.
void TThmCustomButton::UpdateGroup()
{
    if (FGroupIndex == 0 || !Parent())
        return;
    TWinControl* parent = Parent();
    for (int i = 0; i < parent->ControlCount(); ++i) {
        auto* other = dynamic_cast<TThmCustomButton*>(parent->Controls(i));
        if (!other || other == this || other->FGroupIndex != FGroupIndex)
            continue;
        // Directly: the other's own setter keeps a checked button checked.
        if (FChecked && other->FChecked) {
            other->FChecked = false;
            other->Invalidate();
        }
        other->FAllowAllUnchecked = FAllowAllUnchecked;
    }
}

void TThmCustomButton::SetDropDownCombo(bool Value)
{
    if (Value == FDropDownCombo)
        return;
    FDropDownCombo = Value;
    PropertyChanged(false);
}

void TThmCustomButton::SetDropDownMenu(TPopupMenu* Value)
{
    if (Value == FDropDownMenu)
        return;
    if (FDropDownMenu)
        FDropDownMenu->RemoveFreeNotification(this);
    // The free notification lets Notification clear this field when the menu is destroyed first,
    // so the pointer does not dangle. The old menu's request is withdrawn before the new one is
    // stored.
    FDropDownMenu = Value;
    if (Value)
        Value->FreeNotification(this);
    PropertyChanged(false);
}

void TThmCustomButton::SetGlyphSpacing(int Value)
{
    if (Value == FGlyphSpacing)
        return;
    FGlyphSpacing = Value;
    PropertyChanged(true);
}

void TThmCustomButton::SetGroupIndex(int Value)
{
    if (Value == FGroupIndex)
        return;
    FGroupIndex = Value;
    UpdateGroup();
}

void TThmCustomButton::SetImageIndex(int Value)
{
    if (Value == FImageIndex)
        return;
    FImageIndex = Value;
    // No new height is needed: the size rests on the image list's dimensions and not on which
    // picture is shown.
    if (FImages)
        Invalidate();
}

// Two ties are kept with the list: the change link, which repaints and measures again when its
// contents change, and the free notification, which clears the pointer. Both are undone on the old
// list before the new one is tied.
void TThmCustomButton::SetImages(TImageList* Value)
{
    if (Value == FImages)
        return;
    if (FImages) {
        FImages->UnRegisterChanges(FImageChangeLink.get());
        FImages->RemoveFreeNotification(this);
    }
    FImages = Value;
    if (Value) {
        Value->RegisterChanges(FImageChangeLink.get());
        Value->FreeNotification(this);
    }
    PropertyChanged(true);
}

void TThmCustomButton::SetLayout(TThmButtonLayout Value)
{
    if (Value == FLayout)
        return;
    FLayout = Value;
    PropertyChanged(true);
}

void TThmCustomButton::SetDefault(bool Value)
{
    FDefault = Value;
    if (!HandleAllocated())
        return;
    if (TCustomForm* form = GetParentForm(this))
        form->Perform(CM_FOCUSCHANGED, 0, reinterpret_cast<LPARAM>(form->ActiveControl()));
}

void TThmCustomButton::Notification(TComponent* AComponent, TOperation Operation)
{
    TThmTextObject::Notification(AComponent, Operation);
    if (Operation != opRemove)
        return;
    if (AComponent == FImages) {
        // Cleared before PropertyChanged, because measuring the new height reads FImages.
        FImages = nullptr;
        PropertyChanged(true);
    }
    if (AComponent == FDropDownMenu) {
        FDropDownMenu = nullptr;
        PropertyChanged(false);
    }
}

bool TThmCustomButton::HasImage() const
{
    // The index is checked against the list each time, since the list can shrink after the index
    // was set. Paint relies on this before it uses FImages.
    return FImages && FImageIndex >= 0 && FImageIndex < FImages->Count();
}

// The answer starts as true when there is a menu, and the handler may overrule it. Click falls
// back to an ordinary click when the answer is false.
bool TThmCustomButton::DoDropDown()
{
    bool allow = FDropDownMenu != nullptr;
    if (FOnDropDown)
        FOnDropDown(this, allow);
    return allow;
}

// Describes the button as a toolbar item for the theme and returns whether it has a menu.
bool TThmCustomButton::GetItemInfo(TThemeItemInfo& ItemInfo)
{
    ItemInfo = TThemeItemInfo{};
    const bool menu = FDropDownMenu != nullptr;
    ItemInfo.ViewKind = FButtonStyle == bsNormal ? vkToolbar | vkButtonLook : vkToolbar;
    ItemInfo.Options = ioToolbarStyle | ioWindowActive;
    ItemInfo.Enabled = Enabled();
    // Drawn as pushed only while the cursor is over it, so a held button rises when the mouse is
    // dragged off. When the arrow part of a split button is clicked the record stays unpushed, and
    // Paint marks the arrow part alone.
    ItemInfo.Pushed = Pushed() && (Hot() || FDropDownClick) && !(FDropDownClick && FDropDownCombo);
    ItemInfo.DropDownOpen = FDropDownClick;
    ItemInfo.Checked = FChecked;
    ItemInfo.SplitPart = menu && FDropDownCombo ? spWhole : spPlain;
    // Click drops the hot state before the menu opens, so FDropDownClick keeps the highlight while
    // the menu is showing.
    ItemInfo.Hover = Hot() || FDropDownClick ? hvHot : hvNone;
    return menu;
}

bool TThmCustomButton::IsPointInButton(POINT Point)
{
    RECT r = InnerRect();
    return PtInRect(&r, Point) != FALSE;
}

void TThmCustomButton::GetFocusRect(const RECT& Rect, RECT& FocusRect)
{
    FocusRect = Shrunk(Rect, 2, 2, 2, 2);
}

// Works out what surrounds the caption. With a border of 4, a picture 16 wide on the left and a
// spacing of 4, the left margin is 4 + 16 + 4 = 24; without a caption the spacing falls away and
// it is 20.
void TThmCustomButton::GetTextMargins(RECT& Margins)
{
    Margins = RECT{FBorderSize, FBorderSize, FBorderSize, FBorderSize};
    const bool caption = !Caption().empty();
    if (FImages) {
        const int spacing = caption ? FGlyphSpacing : 0;
        switch (FLayout) {
        case blGlyphLeft: Margins.left += FImages->Width() + spacing; break;
        case blGlyphRight: Margins.right += FImages->Width() + spacing; break;
        case blGlyphTop: Margins.top += FImages->Height() + spacing; break;
        case blGlyphBottom: Margins.bottom += FImages->Height() + spacing; break;
        }
    }
    if (FDropDownMenu && ActiveTheme()) {
        if (FDropDownCombo)
            Margins.right += ActiveTheme()->GetIntegerMetric(10);
        else if (!(caption && FImages && (FLayout == blGlyphTop || FLayout == blGlyphBottom)))
            Margins.right += ActiveTheme()->GetIntegerMetric(20);
    }
}

// The text height already includes a picture above or below, so only one at the side has to be
// compared. Text of 13 with a border of 4 needs 21, a picture 16 high needs 24, and 24 wins. With
// neither caption nor images the height is at least 16.
void TThmCustomButton::CalcHeight(TCanvas* Canvas, int& Height)
{
    const bool sideImage = FLayout == blGlyphLeft || FLayout == blGlyphRight;
    if (!Caption().empty()) {
        TThmTextObject::CalcHeight(Canvas, Height);
        if (FImages && sideImage)
            Height = std::max(Height, FImages->Height() + 2 * FBorderSize);
    } else if (FImages) {
        Height = FImages->Height() + 2 * FBorderSize;
    } else {
        Height = std::max(2 * FBorderSize, 16);
    }
}

int TThmCustomButton::DrawCaption(TCanvas* Canvas, RECT& Rect, UINT Flags)
{
    const std::string text = PrepareCaption(Canvas, Flags);
    BeforeCaption(Rect);
    if (Flags & DT_CALCRECT)
        return Canvas->DrawTextEx(text, Rect, Flags & ~DT_VCENTER);
    // clNone: the theme takes its own text colour for the item.
    Canvas->Font()->SetColor(clNone);
    TThemeItemInfo info;
    GetItemInfo(info);
    if (TThmTheme* theme = ActiveTheme())
        theme->PaintItemCaption(Canvas, Rect, info, text, Flags, false);
    // The theme call returns no height, so the text is measured once more on a copy. This also
    // gives the height when no theme is active and nothing was drawn.
    RECT measured = Rect;
    return Canvas->DrawTextEx(text, measured, Flags | DT_CALCRECT);
}

void TThmCustomButton::DoMouseEnter()
{
    TThmTextObject::DoMouseEnter();
    Invalidate();
}

void TThmCustomButton::DoMouseLeave()
{
    TThmTextObject::DoMouseLeave();
    if (FSuperActive)
        BecomeHot();
    Invalidate();
}

// Paints from back to front: face, focus rectangle, drop-down arrow, picture, caption. Each step
// narrows r to what is left, so the picture and caption are placed last, in the remaining space.
void TThmCustomButton::Paint()
{
    TThmTheme* theme = ActiveTheme();
    if (!theme)
        return;
    TCanvas* canvas = Canvas();
    RECT r = InnerRect();
    TThemeItemInfo info;
    const bool menu = GetItemInfo(info);
    if (menu && FDropDownCombo) {
        const int w = theme->GetIntegerMetric(10);
        // The two halves share one record and differ in part and pushed state. With an inner width
        // of 100 and a part width of 13, the arrow part covers 87 to 100 and the main part 0 to
        // 87; the focus rectangle then surrounds the main part only.
        TThemeItemInfo part = info;
        part.SplitPart = spDropDown;
        part.Pushed = FDropDownClick;
        theme->PaintButtonFace(canvas, RECT{r.right - w, r.top, r.right, r.bottom}, part);
        r.right -= w;
        part = info;
        part.SplitPart = spMain;
        part.Pushed = info.Pushed && !FDropDownClick;
        theme->PaintButtonFace(canvas, r, part);
    } else {
        theme->PaintButtonFace(canvas, r, info);
    }
    if (Focused())
        DrawBlackFocusRect(canvas, Shrunk(r, 2, 2, 2, 2));

    r = Shrunk(r, FBorderSize, FBorderSize, FBorderSize, FBorderSize);
    if (menu && !FDropDownCombo) {
        RECT arrow = r;
        arrow.left = r.right - theme->GetIntegerMetric(20);
        theme->PaintDropDownGlyph(canvas, arrow, info);
        r.right = arrow.left - theme->GetIntegerMetric(21);
    }

    const TAlignment alignment = GetRealAlignment(this);
    const UINT alignFlags = AlignmentFlags(alignment);
    const UINT baseFlags = WrappingFlags(false) | DT_EXPANDTABS | (ShowAccelChar() ? 0 : DT_NOPREFIX);
    UINT flags = baseFlags | alignFlags;
    const bool caption = !Caption().empty();
    const bool image = HasImage();
    const int iw = image ? FImages->Width() : 0, ih = image ? FImages->Height() : 0;
    // Takes its rectangle by value, so measuring leaves r and captionRect as they were.
    auto measure = [&](RECT R, UINT Flags) { return DrawCaption(canvas, R, Flags | DT_CALCRECT); };
    auto alignedX = [&](int Width) {
        switch (alignment) {
        case taLeftJustify: return static_cast<int>(r.left);
        case taRightJustify: return static_cast<int>(r.right) - Width;
        default: return (static_cast<int>(r.left + r.right) - Width) / 2;
        }
    };
    RECT captionRect = r;
    POINT imageAt{};
    if (caption && image && (FLayout == blGlyphLeft || FLayout == blGlyphRight)) {
        if (FLayout == blGlyphLeft)
            captionRect.left += iw + FGlyphSpacing;
        else
            captionRect.right -= iw + FGlyphSpacing;
        // Measured in the width left beside the picture, so wrapping and ellipsis come out as they
        // will be drawn.
        RECT size = captionRect;
        const int height = DrawCaption(canvas, size, flags | DT_CALCRECT);
        const int width = size.right - size.left;
        captionRect.top = (r.top + r.bottom - height) / 2;
        captionRect.bottom = captionRect.top + height;
        imageAt.y = (r.top + r.bottom - ih) / 2;
        // Picture, spacing and text are aligned as one block. Centred in 0 to 100 with a picture
        // of 16, spacing 4 and text of 40, the block starts at (100 - 60) / 2 = 20; with the
        // picture on the left the caption runs from 40 to 80.
        int x = alignedX(iw + FGlyphSpacing + width);
        if (FLayout == blGlyphLeft) {
            // A block wider than the button would start left of it. Holding it at the left edge
            // keeps the picture in view and lets the caption lose its end instead.
            x = std::max(x, static_cast<int>(r.left));
            imageAt.x = x;
            captionRect.left = x + iw + FGlyphSpacing;
            captionRect.right = std::min(captionRect.left + width, r.right);
            // The caption rectangle is already in its aligned place, so the text sits against the
            // picture and the button's own alignment is not applied a second time.
            flags = baseFlags | DT_LEFT;
        } else {
            captionRect.left = x;
            captionRect.right = x + width;
            imageAt.x = captionRect.right + FGlyphSpacing;
            flags = baseFlags | DT_RIGHT;
        }
    } else if (caption && image) {
        const int height = measure(r, flags);
        // Stacked, the two are centred as one column: in 0 to 60 a picture of 16, spacing 4 and
        // text of 13 make 33, so the top is 13 and, with the picture above, the caption starts at
        // 33. Sideways each is aligned on its own.
        const int top = (r.top + r.bottom - (ih + FGlyphSpacing + height)) / 2;
        if (FLayout == blGlyphTop) {
            imageAt.y = top;
            captionRect.top = top + ih + FGlyphSpacing;
        } else {
            captionRect.top = top;
            imageAt.y = top + height + FGlyphSpacing;
        }
        captionRect.bottom = captionRect.top + height;
        imageAt.x = alignedX(iw);
    } else if (caption) {
        const int height = measure(r, flags);
        captionRect.top = (r.top + r.bottom - height) / 2;
        captionRect.bottom = captionRect.top + height;
    } else if (image) {
        imageAt = POINT{alignedX(iw), (r.top + r.bottom - ih) / 2};
    }

    if (image)
        theme->PaintItemImage(canvas, RECT{imageAt.x, imageAt.y, imageAt.x + iw, imageAt.y + ih}, info, FImages,
                              FImageIndex);
    if (caption) {
        canvas->Brush()->SetStyle(bsClear);
        DrawCaption(canvas, captionRect, flags);
        canvas->Brush()->SetStyle(bsSolid);
    }
}

void TThmCustomButton::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    TThmTextObject::MouseDown(Button, Shift, X, Y);
    if (Button != mbLeft || !Enabled())
        return;
    // Made before the flag is set, and lasting through Click, so FDropDownClick holds while the
    // menu is open and is cleared however this method ends.
    TClearOnExit clear{FDropDownClick};
    RECT r = InnerRect();
    // Without a split a press anywhere on the button opens the menu; with one, only a press in the
    // strip at the right whose width is theme metric 10. A press arriving while Click is still
    // running opens nothing.
    FDropDownClick = !FInClick && FDropDownMenu &&
                     (!FDropDownCombo || (ActiveTheme() && X >= r.right - ActiveTheme()->GetIntegerMetric(10)));
    if (FDropDownClick) {
        CancelClick();
        if (!FInClick)
            Click();
    } else if (FRepeating) {
        // A repeating button clicks at the press. With the published defaults of 400 and 100,
        // further clicks follow at 400, 500 and 600 ms and so on while it is held.
        Click();
        CancelClick();
        if (!FRepeatTimer) {
            FRepeatTimer = std::make_unique<TTimer>(nullptr);
            FRepeatTimer->SetOnTimer([this](TObject*) { RepeatTick(); });
        }
        FRepeatTimer->SetInterval(FRepeatDelay);
        FRepeatTimer->SetEnabled(true);
    }
}

void TThmCustomButton::RepeatTick()
{
    // The first tick ends the longer initial delay; from here on the timer runs at the repeat
    // rate.
    FRepeatTimer->SetInterval(FRepeatInterval);
    if (!MouseCapture()) {
        FreeRepeatTimer();
        return;
    }
    POINT cursor;
    GetCursorPos(&cursor);
    ScreenToClient(Handle(), &cursor);
    // With the cursor outside, the timer is only paused. MouseMove starts it again when the cursor
    // comes back while the button is still held.
    if (FRepeating && Pushed() && IsPointInButton(cursor))
        Click();
    else
        FRepeatTimer->SetEnabled(false);
}

void TThmCustomButton::FreeRepeatTimer()
{
    FRepeatTimer.reset();
}

void TThmCustomButton::MouseMove(TShiftState Shift, int X, int Y)
{
    TThmTextObject::MouseMove(Shift, X, Y);
    if (FRepeatTimer && IsPointInButton(POINT{X, Y}))
        FRepeatTimer->SetEnabled(true);
}

void TThmCustomButton::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    // Stopped before the inherited handling, so no further repeat can follow the release.
    if (Button == mbLeft)
        FreeRepeatTimer();
    TThmTextObject::MouseUp(Button, Shift, X, Y);
}

// The meeting point of all clicks. A repeat click skips toggling, the modal result and the loss of
// the hot state, so the button keeps its look between ticks. A click from the keyboard comes
// without FDropDownClick: it opens the menu of a plain button but acts as the main part of a split
// one.
void TThmCustomButton::Click()
{
    if (FRepeating && !FDropDownClick) {
        TThmTextObject::Click();
        return;
    }
    TClearOnExit inClick{FInClick};
    FInClick = true;
    if (FGroupIndex != 0 && !FDropDownClick)
        SetChecked(!FChecked);
    // The highlight goes before any handler, dialog or menu runs, since the cursor may be
    // elsewhere by the time it returns.
    LoseHot();
    if (!FDropDownMenu || (FDropDownCombo && !FDropDownClick)) {
        // Stored in the form ahead of the click itself, so a click handler can still change the
        // result.
        if (FModalResult != mrNone)
            if (TCustomForm* form = GetParentForm(this))
                form->SetModalResult(FModalResult);
        TThmTextObject::Click();
        return;
    }
    // The menu follows the mouse by itself, so the capture from the press has to be let go before
    // it opens.
    SetMouseCapture(false);
    if (DoDropDown())
        DropDown();
    else
        TThmTextObject::Click();
}

void TThmCustomButton::DropDown()
{
    TPopupMenu* menu = FDropDownMenu;
    menu->SetPopupComponent(this);
    const TPopupAlignment saved = menu->Alignment();
    // The menu opens at the button's lower left corner, given in screen coordinates.
    POINT at{0, Height()};
    ClientToScreen(Handle(), &at);
    menu->Popup(at.x, at.y);
    // The menu may have freed it (Notification cleared the field).
    if (FDropDownMenu == menu)
        menu->SetAlignment(saved);
    // The menu took the mouse release, so MouseUp may not have come and the pushed state is ended
    // here.
    SetPushed(false);
    Invalidate();
    DropQueuedPresses();
}

// A click on the button that closes its open menu can still be waiting in the queue and would open
// the menu again at once. Such presses are dropped; releases and messages for other windows are
// kept.
void TThmCustomButton::DropQueuedPresses()
{
    std::vector<MSG> kept;
    MSG msg;
    // The filter covers the left, right and middle button messages of every window of this thread,
    // so what does not concern this button has to be given back.
    while (PeekMessageA(&msg, nullptr, WM_LBUTTONDOWN, WM_MBUTTONDBLCLK, PM_REMOVE)) {
        const bool press = msg.message != WM_LBUTTONUP && msg.message != WM_RBUTTONUP && msg.message != WM_MBUTTONUP &&
                           msg.message != WM_MOUSEMOVE;
        POINT at{GET_X_LPARAM(msg.lParam), GET_Y_LPARAM(msg.lParam)};
        RECT client = ClientRect();
        // The message's coordinates belong to its own window, so they are compared with this
        // client area only when the window is this one.
        if (press && HandleAllocated() && msg.hwnd == Handle() && PtInRect(&client, at))
            continue;
        kept.push_back(msg);
    }
    // Posted after the loop and in their old order. Posting inside it would let PeekMessageA fetch
    // the same messages again without end.
    for (const MSG& m : kept)
        PostMessageA(m.hwnd, m.message, m.wParam, m.lParam);
}

void TThmCustomButton::WndProc(TMessage& Message)
{
    if (IsDestroying()) {
        TThmTextObject::WndProc(Message);
        return;
    }
    switch (Message.Msg) {
    case WM_CANCELMODE:
        FreeRepeatTimer();
        LoseHot();
        TThmTextObject::WndProc(Message);
        return;
    // Handled as another press, so a quick second click works the button like the first; the
    // double-click event follows it.
    case WM_LBUTTONDBLCLK: {
        TMessage press = Message;
        press.Msg = WM_LBUTTONDOWN;
        TThmTextObject::WndProc(press);
        Message.Result = press.Result;
        DblClick();
        return;
    }
    case WM_NCHITTEST:
        if (!(ComponentState() & csDesigning)) {
            // The position is in screen coordinates and read with its sign, as it is negative on a
            // monitor left of or above the main one.
            POINT at{GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam)};
            ScreenToClient(Handle(), &at);
            if (!IsPointInButton(at)) {
                // The margins around the button let the mouse through to the window beneath. At
                // design time they do not, so the whole control can be picked.
                Message.Result = HTTRANSPARENT;
                return;
            }
        }
        break;
    case CM_DIALOGCHAR:
        // The accelerator works only while the button is visible, enabled and able to take the
        // focus. A Result of 1 marks the key as used.
        if (Enabled() && ShowAccelChar() && IsAccel(static_cast<char>(Message.WParam), Caption()) && CanFocus() &&
            Visible()) {
            Click();
            Message.Result = 1;
            return;
        }
        break;
    case CM_DIALOGKEY:
        // Return clicks only the button that has the focus, and only without Shift, Ctrl or Alt.
        if (Message.WParam == VK_RETURN && !(KeyboardShiftState() & (ssShift | ssCtrl | ssAlt)) && Focused()) {
            Click();
            Message.Result = 1;
            return;
        }
        break;
    default:
        break;
    }
    TThmTextObject::WndProc(Message);
}

// ---- TThmButton -----------------------------------------------------------------------------

const TPropList& TThmButton::PublishedProperties() const
{
    using C = TThmButton;
    // The defaults repeat what the constructors set, such as taCenter, a width of 100 and true for
    // AutoSize, SmartFocus and TabStop, so a change there needs the same change here. Height and
    // TabOrder carry no default.
    static const TPropList List = InheritProperties(TThmCustomButton::PublishedProperties(), {
        EnumProp<C>("Align", &C::Align, &C::SetAlign,
                    {"alNone", "alTop", "alBottom", "alLeft", "alRight", "alClient"}, alNone),
        EnumProp<C>("Alignment", &C::Alignment, &C::SetAlignment, {"taLeftJustify", "taRightJustify", "taCenter"},
                    taCenter),
        BoolProp<C>("AllowAllUnchecked", &C::AllowAllUnchecked, &C::SetAllowAllUnchecked, false),
        SetProp<C>("Anchors", &C::Anchors, &C::SetAnchors, {"akLeft", "akTop", "akRight", "akBottom"}, akLeft | akTop),
        BoolProp<C>("AutoSize", &C::AutoSize, &C::SetAutoSize, true),
        IntegerProp<C>("BorderSize", &C::BorderSize, &C::SetBorderSize, 4),
        EnumProp<C>("ButtonStyle", &C::ButtonStyle, &C::SetButtonStyle, {"bsNormal", "bsFlat"}, bsNormal),
        BoolProp<C>("Cancel", &C::Cancel, &C::SetCancel, false),
        StringProp<C>("Caption", &C::Caption, &C::SetCaption),
        BoolProp<C>("Checked", &C::Checked, &C::SetChecked, false),
        BoolProp<C>("Default", &C::Default, &C::SetDefault, false),
        BoolProp<C>("DropDownCombo", &C::DropDownCombo, &C::SetDropDownCombo, false),
        BoolProp<C>("Enabled", &C::Enabled, &C::SetEnabled, true),
        ObjectProp<C>("Font", &C::Font, &C::SetFont),
        IntegerProp<C>("GlyphSpacing", &C::GlyphSpacing, &C::SetGlyphSpacing, 4),
        IntegerProp<C>("GroupIndex", &C::GroupIndex, &C::SetGroupIndex, 0),
        IntegerProp<C>("Height", &C::Height, &C::SetHeight),
        IntegerProp<C>("ImageIndex", &C::ImageIndex, &C::SetImageIndex, -1),
        EnumProp<C>("Layout", &C::Layout, &C::SetLayout, {"blGlyphLeft", "blGlyphTop", "blGlyphRight", "blGlyphBottom"},
                    blGlyphLeft),
        IntegerProp<C>("Left", &C::Left, &C::SetLeft, 0),
        ObjectProp<C>("Margins", &C::Margins, &C::SetMargins),
        IntegerProp<C>("ModalResult", &C::ModalResult, &C::SetModalResult, 0),
        BoolProp<C>("Repeating", &C::Repeating, &C::SetRepeating, false),
        IntegerProp<C>("RepeatDelay", &C::RepeatDelay, &C::SetRepeatDelay, 400),
        IntegerProp<C>("RepeatInterval", &C::RepeatInterval, &C::SetRepeatInterval, 100),
        BoolProp<C>("ShowAccelChar", &C::ShowAccelChar, &C::SetShowAccelChar, true),
        BoolProp<C>("SmartFocus", &C::SmartFocus, &C::SetSmartFocus, true),
        IntegerProp<C>("TabOrder", &C::TabOrder, &C::SetTabOrder),
        BoolProp<C>("TabStop", &C::TabStop, &C::SetTabStop, true),
        IntegerProp<C>("Top", &C::Top, &C::SetTop, 0),
        BoolProp<C>("Visible", &C::Visible, &C::SetVisible, true),
        IntegerProp<C>("Width", &C::Width, &C::SetWidth, 100),
        EnumProp<C>("Wrapping", &C::Wrapping, &C::SetWrapping, {"twNone", "twEndEllipsis", "twPathEllipsis", "twWrap"},
                    twNone),
    });
    return List;
}
