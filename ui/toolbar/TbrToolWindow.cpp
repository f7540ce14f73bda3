/*
 * Keeps the client size the window wants (FBarWidth, FBarHeight) and turns it into the size a dock
 * is given. SizeForDock does that work for both ComputeArrangement and BaseSizeOf.
 * SizeChangeRequested records a new wanted size, and the position methods save it and bring it
 * back through SetClientAreaSize.
 */
#include "ui/toolbar/TbrToolWindow.h"

#include <algorithm>

TTbrToolWindow::TTbrToolWindow(TComponent* AOwner) : TTbrCustomDockableWindow(AOwner)
{
    SetBounds(Left(), Top(), 32, 32);
}

int TTbrToolWindow::ClientAreaWidth()
{
    return Parent() ? ClientWidth() : Width();
}

int TTbrToolWindow::ClientAreaHeight()
{
    return Parent() ? ClientHeight() : Height();
}

void TTbrToolWindow::SetClientAreaSize(int W, int H)
{
    // With a parent the frame is added, so that the client area comes out at W by H: Width 110
    // over ClientWidth 100 makes a request for 200 set bounds 210 wide.
    if (!Parent())
        SetBounds(Left(), Top(), W, H);
    else
        SetBounds(Left(), Top(), W + Width() - ClientWidth(), H + Height() - ClientHeight());
}

SIZE TTbrToolWindow::SizeForDock(TTbrDock* Dock)
{
    SIZE size{FBarWidth, FBarHeight};
    if (!Dock)
        return size;
    if (FullSize()) {
        // ClientHeight() - Height() is minus the window's frame, so a dock 300 high and a frame of
        // 10 give a client height of 290.
        if (Dock->Vertical())
            size.cy = Dock->ClientHeight() + ClientHeight() - Height();
        else
            size.cx = Dock->ClientWidth() + ClientWidth() - Width();
    } else if (Stretch()) {
        if (Dock->Vertical())
            size.cy = FMinClientHeight;
        else
            size.cx = FMinClientWidth;
    }
    return size;
}

void TTbrToolWindow::ComputeArrangement(bool, TBarPlacement, SIZE& Size, TTbrDock* NewDock, bool)
{
    Size = SizeForDock(NewDock);
}

void TTbrToolWindow::BaseSizeOf(SIZE& Size)
{
    Size = SizeForDock(CurrentDock());
}

void TTbrToolWindow::MinMaxSizeOf(int& MinW, int& MinH, int& MaxW, int& MaxH)
{
    MinW = FMinClientWidth;
    MinH = FMinClientHeight;
    MaxW = FMaxClientWidth;
    MaxH = FMaxClientHeight;
}

void TTbrToolWindow::SizeChangeRequested(int W, int H)
{
    FBarWidth = W;
    FBarHeight = H;
    if (Parent()) {
        FBarWidth += ClientWidth() - Width();
        FBarHeight += ClientHeight() - Height();
    }
}

void TTbrToolWindow::ReadPositionData(TTbrPositionReader& Reader)
{
    TTbrCustomDockableWindow::ReadPositionData(Reader);
    if (!Resizable())
        return;
    // A stored size may come from another screen or a hand-edited file: it is held to the
    // limits that sizing by the mouse keeps.
    auto limit = [](int Value, int Min, int Max) {
        // The maximum is applied last, so it wins if it is smaller than the minimum.
        Value = std::max(Value, Min);
        return Max > 0 ? std::min(Value, Max) : Value;
    };
    int h = limit(Reader.ReadInteger("ClientHeight", FBarHeight), FMinClientHeight, FMaxClientHeight);
    int w = limit(Reader.ReadInteger("ClientWidth", FBarWidth), FMinClientWidth, FMaxClientWidth);
    SetClientAreaSize(w, h);
}

void TTbrToolWindow::WritePositionData(TTbrPositionWriter& Writer)
{
    TTbrCustomDockableWindow::WritePositionData(Writer);
    Writer.WriteInteger("ClientWidth", FBarWidth);
    Writer.WriteInteger("ClientHeight", FBarHeight);
}
