/*
 * Runs one break window per process for the database waits. A request stores the database and the
 * wanted visibility and restarts a timer; the tick compares that wish with the real state and
 * shows or hides the window, so two opposite requests within one interval cancel out. The thread's
 * other windows are disabled while it is shown, and their handles are kept so that just those are
 * enabled again. The button and Escape call Break on the database of the latest request, and the
 * pump filters input while a call runs.
 */
#include "oracle/OciLibBreakDlg.h"

#include "oracle/OciLibDatabase.h"

#include <cstdlib>

namespace {

TOciLibBreakFrm* gBreakFrm = nullptr;

void FreeBreakWindow()
{
    delete gBreakFrm;
    gBreakFrm = nullptr;
}

// A "no entry" sign, a red disc with a white bar, on a fuchsia ground that stays transparent.
void PaintBreakGlyph(TBitmap* Glyph)
{
    Glyph->SetSize(16, 16);
    TCanvas* c = Glyph->Canvas();
    c->Brush()->SetColor(0xFF00FF);
    c->FillRect(Rect(0, 0, 16, 16));
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            // For the row y = 7, x = 0 gives 225 + 1 = 226, above 196 and outside the disc; x = 1
            // gives 170, above 144 and so the maroon rim; x = 2 gives 122, which is red.
            int dx = 2 * x - 15, dy = 2 * y - 15; // twice the distance to the centre
            int d = dx * dx + dy * dy;
            if (d <= 14 * 14)
                c->SetPixel(x, y, d > 12 * 12 ? clMaroon : clRed);
        }
    c->Brush()->SetColor(clWhite);
    c->FillRect(Rect(4, 7, 12, 9));
}

bool BelongsToBreakWindow(HWND Wnd)
{
    if (!gBreakFrm || !gBreakFrm->HandleAllocated() || !Wnd)
        return false;
    HWND form = gBreakFrm->Handle();
    return Wnd == form || IsChild(form, Wnd);
}

bool BreakWindowActive()
{
    return gBreakFrm && gBreakFrm->HandleAllocated() && gBreakFrm->Visible() &&
           GetActiveWindow() == gBreakFrm->Handle();
}

struct DisableList
{
    HWND except;
    std::vector<HWND>* windows;
};

BOOL CALLBACK DisableThreadWindow(HWND Wnd, LPARAM Data)
{
    auto* list = reinterpret_cast<DisableList*>(Data);
    // A window that is already disabled is left out of the list, so enabling the listed ones later
    // does not wake a window that was disabled for another reason. TRUE keeps the enumeration
    // going.
    if (Wnd == list->except || !IsWindowVisible(Wnd) || !IsWindowEnabled(Wnd))
        return TRUE;
    // Listed before it is disabled, so that no window stays disabled for good.
    return CallAtBoundary(nullptr, [&] {
        list->windows->push_back(Wnd);
        EnableWindow(Wnd, FALSE);
    });
}

} // namespace

TOciLibBreakFrm::TOciLibBreakFrm(TComponent* AOwner) : TForm(AOwner)
{
    SetName("OciLibBreakFrm");
    SetCaption("Query execution");
    // Border and icons before the client size, which makes the window.
    SetBorderStyle(bsSingle);
    SetBorderIcons({});
    SetFormStyle(fsStayOnTop);
    SetPosition(poScreenCenter);
    SetCursor(crArrow);
    SetKeyPreview(true);
    SetClientWidth(174);
    SetClientHeight(45);

    BitBtn1 = new TBitBtn(this);
    BitBtn1->SetName("BitBtn1");
    BitBtn1->SetParent(this);
    BitBtn1->SetBounds(12, 8, 150, 29);
    BitBtn1->SetCaption("Break it !");
    BitBtn1->Font()->SetStyle(fsBold);
    PaintBreakGlyph(BitBtn1->Glyph());
    BitBtn1->SetOnClick([this](TObject* Sender) { BitBtn1Click(Sender); });
    SetActiveControl(BitBtn1);

    Timer = new TTimer(this);
    Timer->SetName("Timer");
    Timer->SetEnabled(false);
    Timer->SetInterval(200);
    Timer->SetOnTimer([this](TObject* Sender) { TimerTimer(Sender); });
}

TOciLibBreakFrm::~TOciLibBreakFrm()
{
    EnableDisabledWindows();
}

void TOciLibBreakFrm::KeyDown(WORD& Key, TShiftState Shift)
{
    // Zeroing the key marks it as handled.
    if (Key == VK_ESCAPE) {
        Key = 0;
        if (FDatabase)
            FDatabase->Break();
        return;
    }
    TForm::KeyDown(Key, Shift);
}

void TOciLibBreakFrm::BitBtn1Click(TObject*)
{
    if (FDatabase)
        FDatabase->Break();
}

void TOciLibBreakFrm::TimerTimer(TObject*)
{
    if (IsDestroying())
        return;
    // The timer fires once per request; the next request starts it again.
    Timer->SetEnabled(false);
    // A show at 0 ms withdrawn at 50 ms ends here at about 250 ms: the wish is false again, the
    // window was never visible, and nothing flickers.
    if (FWantVisible == Visible())
        return;
    if (FWantVisible) {
        // A window that holds the mouse capture is told to end its drag or menu mode before it is
        // disabled.
        if (HWND capture = GetCapture())
            SendMessageA(capture, WM_CANCELMODE, 0, 0);
        DisableOtherWindows();
        Show();
    } else {
        // Enabled first, so that the window that was active takes the activation back.
        EnableDisabledWindows();
        Hide();
    }
    OciLibBreakMessagePump(); // may free this window: nothing of it is touched after
}

void TOciLibBreakFrm::DisableOtherWindows()
{
    DisableList list{Handle(), &FDisabled};
    EnumThreadWindows(GetCurrentThreadId(), DisableThreadWindow, reinterpret_cast<LPARAM>(&list));
}

void TOciLibBreakFrm::EnableDisabledWindows()
{
    // The list is emptied before the first EnableWindow, which sends messages at once, so a nested
    // call finds nothing left to do. IsWindow skips windows destroyed in the meantime.
    std::vector<HWND> windows;
    windows.swap(FDisabled);
    for (HWND wnd : windows)
        if (IsWindow(wnd))
            EnableWindow(wnd, TRUE);
}

TOciLibBreakFrm* OciLibBreakFrm()
{
    return gBreakFrm;
}

void OciLibBreakRequest(bool Show, TOCICustomDatabase* Database)
{
    if (!gBreakFrm)
        return;
    // Stored before the tests below, so the button serves the latest database even when the
    // visibility does not change.
    gBreakFrm->FDatabase = Database;
    if (!Database || (Database->ComponentState() & csDestroying)) {
        FreeBreakWindow(); // its destructor enables the windows it disabled
        return;
    }
    // Repeating the same wish leaves the running timer alone; otherwise a wait that asks again and
    // again would keep putting the tick off.
    if (gBreakFrm->FWantVisible == Show || (Show && !Database->Connected()))
        return;
    gBreakFrm->FWantVisible = Show;
    gBreakFrm->Timer->SetEnabled(false);
    gBreakFrm->Timer->SetInterval(200);
    gBreakFrm->Timer->SetEnabled(true);
}

void OciLibShowBreakWindow(TOCICustomDatabase* Database)
{
    if (!gBreakFrm) {
        gBreakFrm = CreateForm<TOciLibBreakFrm>(nullptr);
        // Before the application object goes: registered after it was made.
        static bool registered = false;
        // The window may be freed and made again many times, but one exit handler is enough, since
        // it deletes whatever the pointer holds then, or nothing.
        if (!registered) {
            registered = true;
            std::atexit(FreeBreakWindow);
        }
    }
    OciLibBreakRequest(true, Database);
}

void OciLibHideBreakWindow(TOCICustomDatabase* Database)
{
    OciLibBreakRequest(false, Database);
}

void OciLibBreakMessagePump()
{
    MSG msg;
    bool quit = false;
    WPARAM exitCode = 0;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        UINT m = msg.message;
        if (m == WM_QUIT) {
            // Not for any window: kept for the loop that runs after the call.
            quit = true;
            exitCode = msg.wParam;
            continue;
        }
        if (m >= WM_KEYDOWN && m <= WM_DEADCHAR) {
            if (!BreakWindowActive() || !BelongsToBreakWindow(msg.hwnd))
                continue;
        } else if (m >= WM_SYSKEYDOWN && m <= WM_SYSDEADCHAR) {
            // System keys are dropped even for the break window, so Alt+F4 closes nothing during
            // the call.
            continue;
        } else if (m >= WM_MOUSEMOVE && m <= WM_MOUSEWHEEL) {
            if (!BelongsToBreakWindow(msg.hwnd))
                continue;
        }
        // Messages outside the tested ranges, such as painting and timers, reach every window; the
        // break window's own timer depends on that.
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    // Posted again only after the loop, because inside it the next PeekMessageA would take the
    // same message out once more without end.
    if (quit)
        PostQuitMessage(static_cast<int>(exitCode));
}

void InstallOciLibBreakWindow()
{
    auto& hooks = OCIDatabaseHooks();
    hooks.ShowBreakWindow = OciLibShowBreakWindow;
    hooks.HideBreakWindow = OciLibHideBreakWindow;
    hooks.BreakMessagePump = OciLibBreakMessagePump;
}
