/*
 * Drives a timer and a set of windowed controls: a captioned panel, a drag bar, a paint box and a
 * group of radio buttons. The timer owns a hidden window whose WM_TIMER messages lead through
 * WndProc and Timer to the OnTimer handler, and each change of its settings passes through
 * UpdateTimer. The visual controls paint from their current properties, so the setters that change
 * the look call Invalidate. A splitter drag runs from MouseDown through MouseMove to MouseUp, with
 * FControl marking that one is in progress. The radio group keeps one button per item and
 * rebuilds, checks and lays them out whenever its item list reports a change.
 */
#include "framework/ExtCtrls.h"

#include "framework/System.h"

#include <algorithm>

TTimer::TTimer(TComponent* AOwner) : TComponent(AOwner)
{
    // The window procedure captures this object, so the window must not outlive it; the destructor
    // deallocates it.
    FWindowHandle = AllocateHWnd([this](TMessage& m) { WndProc(m); });
}

// FAlive is cleared first because a tick further up the stack may hold a copy and read it once
// this object is gone. With FEnabled false, UpdateTimer just kills the system timer and cannot
// throw for want of a new one.
TTimer::~TTimer()
{
    *FAlive = false;
    FEnabled = false;
    UpdateTimer();
    DeallocateHWnd(FWindowHandle);
}

void TTimer::SetEnabled(bool Value)
{
    if (Value != FEnabled) {
        FEnabled = Value;
        UpdateTimer();
    }
}

void TTimer::SetInterval(unsigned Value)
{
    if (Value != FInterval) {
        FInterval = Value;
        UpdateTimer();
    }
}

void TTimer::SetOnTimer(TNotifyEvent Value)
{
    FOnTimer = std::move(Value);
    UpdateTimer();
}

// Kills the system timer before deciding whether to start it again, so any change of interval or
// handler restarts the countdown from zero. An interval of 0, a disabled timer or an empty handler
// leaves it stopped.
void TTimer::UpdateTimer()
{
    KillTimer(FWindowHandle, 1);
    if (FInterval != 0 && FEnabled && FOnTimer)
        if (!SetTimer(FWindowHandle, 1, FInterval, nullptr))
            throw EOutOfResources("Not enough timers available");
}

void TTimer::WndProc(TMessage& Message)
{
    if (Message.Msg != WM_TIMER) {
        Message.Result = DefWindowProcA(FWindowHandle, Message.Msg, Message.WParam, Message.LParam);
        return;
    }
    // Held on the stack because the catch block reads it after the handler may have destroyed this
    // object together with its FAlive member.
    std::shared_ptr<bool> alive = FAlive;
    try {
        Timer();
    } catch (...) {
        // The tick may have freed the timer: then there is no sender to name.
        ApplicationHandleCurrentException(*alive ? this : nullptr);
    }
}

void TTimer::Timer()
{
    // Checked again here because KillTimer does not remove a WM_TIMER that is already in the
    // queue, so one can still arrive after the timer was disabled.
    if (FEnabled && FOnTimer) {
        TNotifyEvent handler = FOnTimer; // the handler may free us, and with us FOnTimer
        handler(this);
    }
}

// ---- TPanel ------------------------------------------------------------------------------

TPanel::TPanel(TComponent* AOwner) : TCustomControl(AOwner)
{
    SetControlStyle(ControlStyle() | csAcceptsControls | csOpaque);
    SetParentColor(false);
    SetColor(clBtnFace);
    SetBounds(0, 0, 185, 41);
}

void TPanel::SetText(const std::string& Value)
{
    TCustomControl::SetText(Value);
    Invalidate();
}

void TPanel::SetAlignment(TAlignment Value)
{
    if (Value != FAlignment) {
        FAlignment = Value;
        Invalidate();
    }
}

void TPanel::SetBevelOuter(TBevelCut Value)
{
    if (Value != FBevelOuter) {
        FBevelOuter = Value;
        Invalidate();
    }
}

// Paints from back to front: background, then the bevel, then the caption inside what the bevel
// leaves.
void TPanel::Paint()
{
    TCanvas* canvas = Canvas();
    RECT r = ClientRect();
    canvas->Brush()->SetStyle(bsSolid);
    canvas->Brush()->SetColor(Color());
    canvas->FillRect(r);
    if (FBevelOuter != bvNone) {
        DrawEdge(canvas->Handle(), &r, FBevelOuter == bvRaised ? BDR_RAISEDINNER : BDR_SUNKENOUTER, BF_RECT);
        // The edge is one pixel wide, so the caption is placed and clipped inside it: a client
        // area of 185 by 41 leaves 1 to 184 across and 1 to 40 down.
        InflateRect(&r, -1, -1);
    }
    if (Text().empty())
        return;
    canvas->Font()->Assign(Font());
    // A clear brush keeps the text from filling its own background; the solid style is put back
    // after the text is drawn.
    canvas->Brush()->SetStyle(bsClear);
    SIZE size = canvas->TextExtent(Text());
    // With r from 1 to 184 and a text 60 wide, centring gives x = (185 - 60) / 2 = 62 and right
    // alignment gives 184 - 60 - 2 = 122.
    int x = FAlignment == taCenter ? (r.left + r.right - size.cx) / 2
            : FAlignment == taRightJustify ? r.right - size.cx - 2 : r.left + 2;
    canvas->TextRect(r, x, (r.top + r.bottom - size.cy) / 2, Text());
    canvas->Brush()->SetStyle(bsSolid);
}

// ---- TSplitter ---------------------------------------------------------------------------

TSplitter::TSplitter(TComponent* AOwner) : TCustomControl(AOwner)
{
    SetControlStyle(ControlStyle() | csOpaque);
    SetParentColor(true);
    SetAlign(alLeft);
    SetBounds(0, 0, 3, 100);
    SetCursor(crHSplit);
}

// Returns the first visible sibling of the same alignment whose edge meets the splitter exactly. A
// left-aligned splitter at Left 100 matches a control with Left 0 and Width 100, but not one that
// ends at 99. Without a parent, or with an alignment that has no side, there is nothing to resize.
TControl* TSplitter::FindControl() const
{
    TWinControl* parent = Parent();
    if (!parent || (Align() != alLeft && Align() != alTop && Align() != alRight && Align() != alBottom))
        return nullptr;
    for (int i = 0; i < parent->ControlCount(); ++i) {
        TControl* c = parent->Controls(i);
        if (c == this || !c->Visible() || c->Align() != Align())
            continue;
        bool touches = false;
        switch (Align()) {
        case alLeft: touches = c->Left() + c->Width() == Left(); break;
        case alRight: touches = c->Left() == Left() + Width(); break;
        case alTop: touches = c->Top() + c->Height() == Top(); break;
        default: touches = c->Top() == Top() + Height(); break;
        }
        if (touches)
            return c;
    }
    return nullptr;
}

void TSplitter::Paint()
{
    Canvas()->Brush()->SetColor(Color());
    Canvas()->FillRect(ClientRect());
}

void TSplitter::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    TCustomControl::MouseDown(Button, Shift, X, Y);
    if (Button != mbLeft)
        return;
    FControl = FindControl();
    if (!FControl)
        return;
    // Kept in screen coordinates because the splitter itself moves while its neighbour is resized,
    // which would shift client coordinates under the mouse.
    POINT pt{X, Y};
    ClientToScreen(Handle(), &pt);
    FDownAt = pt;
    FStartSize = (Align() == alLeft || Align() == alRight) ? FControl->Width() : FControl->Height();
}

void TSplitter::MouseMove(TShiftState Shift, int X, int Y)
{
    TCustomControl::MouseMove(Shift, X, Y);
    if (!FControl || !(Shift & ssLeft))
        return;
    POINT pt{X, Y};
    ClientToScreen(Handle(), &pt);
    // Controls on the right or bottom grow when the mouse moves left or up, so their difference is
    // taken the other way round.
    int delta = 0;
    switch (Align()) {
    case alLeft: delta = pt.x - FDownAt.x; break;
    case alRight: delta = FDownAt.x - pt.x; break;
    case alTop: delta = pt.y - FDownAt.y; break;
    default: delta = FDownAt.y - pt.y; break;
    }
    int limit = (Align() == alLeft || Align() == alRight) ? Parent()->ClientWidth() : Parent()->ClientHeight();
    // The size is computed from the one at the start of the drag, so rounding or clamping does not
    // add up over moves. The outer max lets FMinSize win: a start of 100 dragged by -90 gives 10,
    // which is raised to 30 by default.
    int size = std::max(FMinSize, std::min(FStartSize + delta, limit - FMinSize - Width()));
    if (Align() == alLeft || Align() == alRight)
        FControl->SetWidth(size);
    else
        FControl->SetHeight(size);
}

void TSplitter::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    TCustomControl::MouseUp(Button, Shift, X, Y);
    if (FControl && Button == mbLeft) {
        // Cleared before OnMoved runs, so the handler finds the drag already finished. A release
        // without a drag fires nothing.
        FControl = nullptr;
        if (FOnMoved)
            FOnMoved(this);
    }
}

// ---- TPaintBox ---------------------------------------------------------------------------

TPaintBox::TPaintBox(TComponent* AOwner) : TCustomControl(AOwner)
{
    SetControlStyle(ControlStyle() | csOpaque);
    SetBounds(0, 0, 105, 105);
}

void TPaintBox::Paint()
{
    if (FOnPaint)
        FOnPaint(this);
}

// ---- TRadioGroup -------------------------------------------------------------------------

TRadioGroup::TRadioGroup(TComponent* AOwner) : TGroupBox(AOwner), FItems(std::make_unique<TStringList>())
{
    SetBounds(0, 0, 185, 105);
    FItems->SetOnChange([this](TObject*) { ItemsChanged(); });
}

TRadioGroup::~TRadioGroup()
{
    // The callback reaches into this object, so it is detached before the members are torn down.
    FItems->SetOnChange(nullptr);
}

TRadioButton* TRadioGroup::Buttons(int Index) const
{
    if (Index < 0 || Index >= ButtonCount())
        ListIndexError(Index);
    return FButtons[Index];
}

// Reuses the existing buttons and adds or deletes at the end only, then rewrites all captions.
// Going from three items to two deletes the last button even if the first item was removed;
// ItemIndex keeps its number, not its text.
void TRadioGroup::ItemsChanged()
{
    if (IsDestroying())
        return;
    while (static_cast<int>(FButtons.size()) > FItems->Count()) {
        delete FButtons.back();
        FButtons.pop_back();
    }
    while (static_cast<int>(FButtons.size()) < FItems->Count()) {
        auto* button = new TRadioButton(this);
        button->SetParent(this);
        button->SetOnClick([this](TObject* s) { ButtonClick(s); });
        FButtons.push_back(button);
    }
    for (int i = 0; i < FItems->Count(); ++i)
        FButtons[i]->SetCaption(FItems->Strings(i));
    if (FItemIndex >= FItems->Count())
        FItemIndex = -1;
    // Applied again even when unchanged, because newly made buttons have not been given their
    // checked state yet.
    SetItemIndex(FItemIndex);
    ArrangeButtons();
}

void TRadioGroup::SetItemIndex(int Value)
{
    // An index out of range means no selection instead of an error.
    if (Value < -1 || Value >= FItems->Count())
        Value = -1;
    FItemIndex = Value;
    // While this is set, ButtonClick ignores clicks that checking a button may raise, so a
    // selection made in code does not run Click from there.
    FUpdating = true;
    for (int i = 0; i < ButtonCount(); ++i)
        FButtons[i]->SetChecked(i == Value);
    // Without a checked button the first one takes the focus on Tab.
    if (Value < 0 && !FButtons.empty())
        FButtons[0]->SetTabStop(true);
    FUpdating = false;
}

void TRadioGroup::SetColumns(int Value)
{
    // At least one column, because ArrangeButtons divides by FColumns.
    Value = std::clamp(Value, 1, 16);
    if (Value != FColumns) {
        FColumns = Value;
        ArrangeButtons();
    }
}

void TRadioGroup::SetBounds(int ALeft, int ATop, int AWidth, int AHeight)
{
    TGroupBox::SetBounds(ALeft, ATop, AWidth, AHeight);
    ArrangeButtons();
}

// Fills column by column, with the row count rounded up. Five buttons in two columns need (5 + 1)
// / 2 = 3 rows, so button 4 lands in column 1, row 1. In a group of 185 by 105 the cells are 84 by
// 28, which puts that button at x = 8 + 84 = 92 and y = 16 + 28 + 4 = 48.
void TRadioGroup::ArrangeButtons()
{
    int count = ButtonCount();
    if (count == 0)
        return;
    int rows = (count + FColumns - 1) / FColumns;
    const int top = 16, margin = 8;
    int width = std::max(1, (Width() - 2 * margin) / FColumns);
    int height = std::max(1, (Height() - top - 4) / rows);
    for (int i = 0; i < count; ++i) {
        int column = i / rows, row = i % rows;
        int buttonHeight = std::min(height, 20);
        FButtons[i]->SetBounds(margin + column * width, top + row * height + (height - buttonHeight) / 2,
                               width - 4, buttonHeight);
    }
}

void TRadioGroup::ButtonClick(TObject* Sender)
{
    if (FUpdating)
        return;
    auto it = std::find(FButtons.begin(), FButtons.end(), Sender);
    if (it == FButtons.end())
        return;
    // Stored before Click, so that a click handler reads the new ItemIndex.
    FItemIndex = static_cast<int>(it - FButtons.begin());
    Click();
}
