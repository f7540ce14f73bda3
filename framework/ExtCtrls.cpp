#include "framework/ExtCtrls.h"

#include "framework/Forms.h"

#include <algorithm>

TTimer::TTimer(TComponent* AOwner) : TComponent(AOwner)
{
    FWindowHandle = AllocateHWnd([this](TMessage& m) { WndProc(m); });
}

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
    std::shared_ptr<bool> alive = FAlive;
    try {
        Timer();
    } catch (...) {
        Application->HandleCurrentException(*alive ? this : nullptr);
    }
}

void TTimer::Timer()
{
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

void TPanel::Paint()
{
    TCanvas* canvas = Canvas();
    RECT r = ClientRect();
    canvas->Brush()->SetStyle(bsSolid);
    canvas->Brush()->SetColor(Color());
    canvas->FillRect(r);
    if (FBevelOuter != bvNone) {
        DrawEdge(canvas->Handle(), &r, FBevelOuter == bvRaised ? BDR_RAISEDINNER : BDR_SUNKENOUTER, BF_RECT);
        InflateRect(&r, -1, -1);
    }
    if (Text().empty())
        return;
    canvas->Font()->Assign(Font());
    canvas->Brush()->SetStyle(bsClear);
    SIZE size = canvas->TextExtent(Text());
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
    int delta = 0;
    switch (Align()) {
    case alLeft: delta = pt.x - FDownAt.x; break;
    case alRight: delta = FDownAt.x - pt.x; break;
    case alTop: delta = pt.y - FDownAt.y; break;
    default: delta = FDownAt.y - pt.y; break;
    }
    int limit = (Align() == alLeft || Align() == alRight) ? Parent()->ClientWidth() : Parent()->ClientHeight();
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
