// What the panel, text object and button tests share: a started layer with the host form, new
// buttons on it, the mouse moved onto a control as the user would (cursor and message), and a
// log of the hover events.
#pragma once

#include "framework/Forms.h"
#include "ui/theme/ThmUtils.h"
#include "ui/theme/ThmDkPanels.h"

#include "DefaultThemeFixture.h"
#include "WindowHarness.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

class ThemedButtons : public DefaultThemeLayer
{
protected:
    void SetUp() override
    {
        DefaultThemeLayer::SetUp();
        form = harness::HostForm();
    }
    void TearDown() override
    {
        while (form->ControlCount() > 0)
            delete form->Controls(form->ControlCount() - 1);
        harness::Pump();
        DefaultThemeLayer::TearDown();
    }

    TThmButton* NewButton(const std::string& Caption, int X, int Y, int W = 80, int H = 24, TWinControl* Parent = nullptr)
    {
        auto* b = new TThmButton(nullptr);
        b->SetCaption(Caption);
        b->SetParent(Parent ? Parent : form);
        b->SetBounds(X, Y, W, H);
        return b;
    }

    // Hover events as "name enter" and "name leave".
    void LogHover(TThmPanelObject* Control, const std::string& Name)
    {
        Control->SetOnMouseEnter([this, Name](TObject*) { hover.push_back(Name + " enter"); });
        Control->SetOnMouseLeave([this, Name](TObject*) { hover.push_back(Name + " leave"); });
    }

    // The cursor put on a client point of Control and the move it causes there.
    static void MoveOnto(TWinControl* Control, int X, int Y)
    {
        POINT at{X, Y};
        ClientToScreen(Control->Handle(), &at);
        SetCursorPos(at.x, at.y);
        SendMessageA(Control->Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(X, Y));
    }

    // The cursor on the host form, away from the controls.
    void ParkCursor()
    {
        POINT away{390, 290};
        ClientToScreen(form->Handle(), &away);
        SetCursorPos(away.x, away.y);
        harness::Pump();
    }

    // Pumps for a while, so that timers tick.
    static void PumpFor(int Ms)
    {
        for (DWORD start = GetTickCount(); GetTickCount() - start < static_cast<DWORD>(Ms);) {
            harness::Pump();
            Sleep(10);
        }
    }

    static bool PumpUntil(const std::function<bool()>& Done, int TimeoutMs = 3000)
    {
        return harness::WaitUntil(
            [&] {
                harness::Pump();
                return Done();
            },
            TimeoutMs);
    }

    TForm* form = nullptr;
    std::vector<std::string> hover;
};

// A parent that erases in horizontal stripes of 4 pixels, red and blue, from its own top.
class TStripedParent : public TCustomControl
{
public:
    using TCustomControl::TCustomControl;
    std::string ClassName() const override { return "TStripedParent"; }
    void WndProc(TMessage& Message) override
    {
        if (Message.Msg != WM_ERASEBKGND) {
            TCustomControl::WndProc(Message);
            return;
        }
        HDC dc = reinterpret_cast<HDC>(Message.WParam);
        for (int y = 0; y < Height(); y += 4)
            FillRectColor(dc, RECT{0, y, Width(), y + 4}, (y / 4) % 2 ? clBlue : clRed);
        Message.Result = 1;
    }
};
