// Status bar with panels (some drawn by their owner) and a tool bar of image buttons.
#pragma once

#include "framework/Classes.h"
#include "framework/Controls.h"
#include "framework/ImgList.h"

#include <memory>
#include <string>
#include <vector>

class TStatusBar;

enum TStatusPanelStyle { psText, psOwnerDraw };

class TStatusPanel : public TObject
{
public:
    explicit TStatusPanel(TStatusBar* AStatusBar) : FStatusBar(AStatusBar) {}
    std::string ClassName() const override { return "TStatusPanel"; }

    int Index() const;
    const std::string& Text() const { return FText; }
    void SetText(const std::string& Value);
    int Width() const { return FWidth; }
    void SetWidth(int Value);
    TStatusPanelStyle Style() const { return FStyle; }
    void SetStyle(TStatusPanelStyle Value);

private:
    TStatusBar* FStatusBar;
    std::string FText;
    int FWidth = 50;
    TStatusPanelStyle FStyle = psText;
};

using TDrawPanelEvent = std::function<void(TStatusBar* StatusBar, TStatusPanel* Panel, const RECT& Rect)>;

// Panels side by side from the left; the last one takes the rest of the width.
class TStatusBar : public TCustomControl
{
public:
    explicit TStatusBar(TComponent* AOwner);
    ~TStatusBar() override;
    std::string ClassName() const override { return "TStatusBar"; }

    int PanelCount() const { return static_cast<int>(FPanels.size()); }
    TStatusPanel* Panels(int Index) const;
    TStatusPanel* AddPanel();
    // The inner rectangle of a panel (where text and owner drawing go).
    RECT PanelRect(int Index);

    const TDrawPanelEvent& OnDrawPanel() const { return FOnDrawPanel; }
    void SetOnDrawPanel(TDrawPanelEvent Value) { FOnDrawPanel = std::move(Value); }

    // A panel changed: repaint it.
    void PanelChanged(TStatusPanel* Panel);

protected:
    void Paint() override;

private:
    std::vector<std::unique_ptr<TStatusPanel>> FPanels;
    TDrawPanelEvent FOnDrawPanel;
};

class TToolBar;

enum TToolButtonStyle { tbsButton, tbsSeparator };

// A button of a tool bar: an image of the bar's image list, greyed while disabled.
class TToolButton : public TCustomControl
{
public:
    explicit TToolButton(TComponent* AOwner);
    std::string ClassName() const override { return "TToolButton"; }

    const std::string& Caption() const { return Text(); }
    void SetCaption(const std::string& Value) { SetText(Value); }
    const std::string& Hint() const { return FHint; }
    void SetHint(const std::string& Value) { FHint = Value; }
    int ImageIndex() const { return FImageIndex; }
    void SetImageIndex(int Value);
    TToolButtonStyle Style() const { return FStyle; }
    void SetStyle(TToolButtonStyle Value);
    bool Down() const { return FDown; }

    void SetParent(TWinControl* AParent) override;
    void SetVisible(bool Value) override;
    void SetEnabled(bool Value) override;
    // Fires OnClick when the button is enabled (as a mouse click would).
    void Click() override;

protected:
    void Paint() override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;

private:
    TToolBar* ToolBar() const;
    int FImageIndex = -1;
    TToolButtonStyle FStyle = tbsButton;
    std::string FHint;
    bool FDown = false;
};

// Lays its visible buttons out from the left, in the order they were put on it.
class TToolBar : public TCustomControl
{
public:
    explicit TToolBar(TComponent* AOwner);
    std::string ClassName() const override { return "TToolBar"; }

    TImageList* Images() const { return FImages; }
    void SetImages(TImageList* Value);
    bool ShowCaptions() const { return FShowCaptions; }
    void SetShowCaptions(bool Value);
    int ButtonWidth() const { return FButtonWidth; }
    int ButtonHeight() const { return FButtonHeight; }
    void SetButtonSize(int AWidth, int AHeight);
    int ButtonCount() const;
    TToolButton* Buttons(int Index) const;

    void ArrangeButtons();

protected:
    void Paint() override;
    void Resize() override;
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    TImageList* FImages = nullptr;
    bool FShowCaptions = false;
    int FButtonWidth = 23;
    int FButtonHeight = 22;
};
