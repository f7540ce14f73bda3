// A dockable window that holds arbitrary child controls and is sized by its client area.
// BarWidth and BarHeight are the client size it wants docked or as a plain child; a change of
// its bounds from outside (not from the dock's layout) becomes the new wanted size. A stored
// client size is kept within the window's client limits when it is read back.
#pragma once

#include "ui/toolbar/TbrDock.h"

class TTbrToolWindow : public TTbrCustomDockableWindow
{
public:
    explicit TTbrToolWindow(TComponent* AOwner);
    std::string ClassName() const override { return "TTbrToolWindow"; }

    int BarWidth() const { return FBarWidth; }
    int BarHeight() const { return FBarHeight; }
    int MinClientWidth() const { return FMinClientWidth; }
    void SetMinClientWidth(int Value) { FMinClientWidth = Value; }
    int MinClientHeight() const { return FMinClientHeight; }
    void SetMinClientHeight(int Value) { FMinClientHeight = Value; }
    // 0: no limit.
    int MaxClientWidth() const { return FMaxClientWidth; }
    void SetMaxClientWidth(int Value) { FMaxClientWidth = Value; }
    int MaxClientHeight() const { return FMaxClientHeight; }
    void SetMaxClientHeight(int Value) { FMaxClientHeight = Value; }
    // The client size with a parent, else the bounds' size.
    int ClientAreaWidth();
    void SetClientAreaWidth(int Value) { SetClientAreaSize(Value, ClientAreaHeight()); }
    int ClientAreaHeight();
    void SetClientAreaHeight(int Value) { SetClientAreaSize(ClientAreaWidth(), Value); }
    void SetClientAreaSize(int W, int H);

    void ReadPositionData(TTbrPositionReader& Reader) override;
    void WritePositionData(TTbrPositionWriter& Writer) override;

    void ComputeArrangement(bool CanMoveControls, TBarPlacement PreviousPlacement, SIZE& Size, TTbrDock* NewDock,
                            bool NewFloating) override;
    void BaseSizeOf(SIZE& Size) override;
    void MinMaxSizeOf(int& MinW, int& MinH, int& MaxW, int& MaxH) override;
    void SizeChangeRequested(int W, int H) override;

private:
    SIZE SizeForDock(TTbrDock* Dock);

    int FBarWidth = 0, FBarHeight = 0;
    int FMinClientWidth = 32, FMinClientHeight = 32;
    int FMaxClientWidth = 0, FMaxClientHeight = 0;
};
