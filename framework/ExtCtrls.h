// Non-visual timer component.
#pragma once

#include "framework/Classes.h"
#include "framework/Messages.h"

#include <memory>

// Ticks on the thread that created it, through a hidden window of its own.
// OnTimer may free the timer.
class TTimer : public TComponent
{
public:
    explicit TTimer(TComponent* AOwner);
    ~TTimer() override;
    std::string ClassName() const override { return "TTimer"; }

    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool Value);
    unsigned Interval() const { return FInterval; }
    void SetInterval(unsigned Value);
    const TNotifyEvent& OnTimer() const { return FOnTimer; }
    void SetOnTimer(TNotifyEvent Value);

protected:
    virtual void Timer();

private:
    void UpdateTimer();
    void WndProc(TMessage& Message);

    HWND FWindowHandle = nullptr;
    bool FEnabled = true;
    unsigned FInterval = 1000;
    TNotifyEvent FOnTimer;
    // Shared with a running tick so that it can tell whether the timer was freed inside it.
    std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);
};
