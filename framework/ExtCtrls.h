// Timer, panels, splitters and paint boxes.
#pragma once

#include "framework/Classes.h"
#include "framework/Controls.h"
#include "framework/Messages.h"
#include "framework/StdCtrls.h"

#include <memory>
#include <vector>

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

enum TBevelCut { bvNone, bvLowered, bvRaised };

// A container with an optional bevel and a one-line caption.
class TPanel : public TCustomControl
{
public:
    explicit TPanel(TComponent* AOwner);
    std::string ClassName() const override { return "TPanel"; }

    const std::string& Caption() const { return Text(); }
    void SetCaption(const std::string& Value) { SetText(Value); }
    void SetText(const std::string& Value) override;
    TAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TAlignment Value);
    TBevelCut BevelOuter() const { return FBevelOuter; }
    void SetBevelOuter(TBevelCut Value);

protected:
    void Paint() override;

private:
    TAlignment FAlignment = taCenter;
    TBevelCut FBevelOuter = bvRaised;
};

// A bar between two aligned controls; dragging it resizes the control before it (the
// sibling with the same alignment whose edge it touches).
class TSplitter : public TCustomControl
{
public:
    explicit TSplitter(TComponent* AOwner);
    std::string ClassName() const override { return "TSplitter"; }

    int MinSize() const { return FMinSize; }
    void SetMinSize(int Value) { FMinSize = Value; }
    // The control that a drag resizes, or nullptr.
    TControl* FindControl() const;

    const TNotifyEvent& OnMoved() const { return FOnMoved; }
    void SetOnMoved(TNotifyEvent Value) { FOnMoved = std::move(Value); }

protected:
    void Paint() override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseMove(TShiftState Shift, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;

private:
    TControl* FControl = nullptr;
    POINT FDownAt{0, 0};
    int FStartSize = 0;
    int FMinSize = 30;
    TNotifyEvent FOnMoved;
};

// A control that leaves its painting to OnPaint on its canvas.
class TPaintBox : public TCustomControl
{
public:
    explicit TPaintBox(TComponent* AOwner);
    std::string ClassName() const override { return "TPaintBox"; }

    const TNotifyEvent& OnPaint() const { return FOnPaint; }
    void SetOnPaint(TNotifyEvent Value) { FOnPaint = std::move(Value); }

protected:
    void Paint() override;

private:
    TNotifyEvent FOnPaint;
};

// A group box of radio buttons, one per item, laid out in Columns; ItemIndex is the checked
// one (-1 for none). Clicking a button sets ItemIndex and fires OnClick.
class TRadioGroup : public TGroupBox
{
public:
    explicit TRadioGroup(TComponent* AOwner);
    ~TRadioGroup() override;
    std::string ClassName() const override { return "TRadioGroup"; }

    TStrings* Items() const { return FItems.get(); }
    void SetItems(TStrings* Value) { FItems->Assign(Value); }
    int ItemIndex() const { return FItemIndex; }
    void SetItemIndex(int Value);
    int Columns() const { return FColumns; }
    void SetColumns(int Value);
    // The button of item Index.
    TRadioButton* Buttons(int Index) const;
    int ButtonCount() const { return static_cast<int>(FButtons.size()); }

    void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;

private:
    void ItemsChanged();
    void ArrangeButtons();
    void ButtonClick(TObject* Sender);

    std::unique_ptr<TStringList> FItems;
    std::vector<TRadioButton*> FButtons;
    int FItemIndex = -1;
    int FColumns = 1;
    bool FUpdating = false;
};
