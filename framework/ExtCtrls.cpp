#include "framework/ExtCtrls.h"

#include "framework/Forms.h"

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
