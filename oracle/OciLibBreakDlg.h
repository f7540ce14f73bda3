// The break window: a small topmost window with one button that breaks the server call a
// database is waiting for. The database's wait asks for it and withdraws it; a 200 ms timer
// delays both, so short calls never show it. While a non-blocking call runs, the restricted
// pump lets only the break window's input through.
// The window reaches the database only through OCIDatabaseHooks(), which
// InstallOciLibBreakWindow fills; the programs never call it.
#pragma once

#include "framework/ExtCtrls.h"
#include "framework/Forms.h"
#include "framework/StdCtrls.h"

#include <vector>

class TOCICustomDatabase;

class TOciLibBreakFrm : public TForm
{
public:
    explicit TOciLibBreakFrm(TComponent* AOwner);
    ~TOciLibBreakFrm() override;
    std::string ClassName() const override { return "TOciLibBreakFrm"; }

    TBitBtn* BitBtn1;
    TTimer* Timer;

    // The database the window serves and the visibility it was asked for.
    TOCICustomDatabase* Database() const { return FDatabase; }
    bool WantVisible() const { return FWantVisible; }

protected:
    void KeyDown(WORD& Key, TShiftState Shift) override;

private:
    friend void OciLibBreakRequest(bool Show, TOCICustomDatabase* Database);
    void BitBtn1Click(TObject* Sender);
    void TimerTimer(TObject* Sender);
    void DisableOtherWindows();
    void EnableDisabledWindows();

    TOCICustomDatabase* FDatabase = nullptr;
    bool FWantVisible = false;
    std::vector<HWND> FDisabled;
};

// The process's break window; nullptr before the first request and after it was freed.
TOciLibBreakFrm* OciLibBreakFrm();
// Asks for the shown or hidden state for the database. No database, or one being destroyed,
// frees the window and enables the windows it disabled.
void OciLibBreakRequest(bool Show, TOCICustomDatabase* Database);
// Makes the window when needed and asks for it to be shown.
void OciLibShowBreakWindow(TOCICustomDatabase* Database);
// Asks for the hidden state when the window exists.
void OciLibHideBreakWindow(TOCICustomDatabase* Database);
// Empties the thread's queue, dispatching only what the break window may see.
void OciLibBreakMessagePump();

// Sets ShowBreakWindow, HideBreakWindow and BreakMessagePump of OCIDatabaseHooks().
void InstallOciLibBreakWindow();
