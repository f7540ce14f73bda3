// Drives real windows in tests (on a virtual desktop with a window manager): pumping, input messages, capturing what a
// window painted into a bitmap, pixel probes and PNG screenshots in the test output folder.
#pragma once

#include "framework/Graphics.h"
#include "framework/Messages.h"

#include <windows.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

class TForm;

namespace harness {

// One shown form shared by the tests of a process, so that they do not each pay for showing
// and hiding a top-level window. Tests put their controls on it and free them; its client size
// is reset to 400 x 300 on every call, its colour and font to its own (so no test sees what an
// earlier one set), and the window manager has settled it on return.
TForm* HostForm();

// Dispatches everything in the queue, including the paints it causes.
void Pump();

// Runs the application loop's idle step: HandleMessage with the queue drained idles, then
// waits for a thread timer's tick; of three calls at least one finds the queue empty.
void RunIdleStep();

// Pumps until the window's rectangle has stayed the same for QuietMs (at most 3 s): the window
// manager answers a window's moves and sizes later, and Wine applies its answers as they come.
void Settle(HWND Wnd, int QuietMs = 100);
// The text of a window, also of another process's (WM_GETTEXT is carried across);
// "<no answer>" when its thread does not answer.
std::string WindowText(HWND Wnd);

// The window class name of a window.
std::string ClassName(HWND Wnd);
// The descendants of Parent of one window class, in creation order.
std::vector<HWND> ChildrenOfClass(HWND Parent, const std::string& ClassName);
// The visible top-level window of a class that belongs to another process; nullptr if none.
HWND ProcessWindow(DWORD Process, const std::string& ClassName);
// Polls Done every 20 ms until it holds or TimeoutMs have passed; Done's last answer.
bool WaitUntil(const std::function<bool()>& Done, int TimeoutMs = 30000);
// The text on the clipboard, whoever put it there; "" when there is none.
std::string ClipboardText();
// Ends a started process that is still running (after up to WaitMs for it to end by itself)
// and closes its handles.
void EndProcess(PROCESS_INFORMATION& Process, DWORD WaitMs = 0);
// Saves the whole screen as a PNG file once Wnd has painted everything; false on a write error.
bool SaveScreen(HWND Wnd, const std::string& FileName);
// The program's arguments (without its name) as the shell splits them, in the ANSI code page.
std::vector<std::string> CommandLineArguments();

// Posts one WM_CHAR per byte (a double-byte character arrives as two messages) and pumps.
void TypeBytes(HWND Wnd, const std::string& Bytes);
// Posts key down and key up for a virtual key and pumps.
void PressKey(HWND Wnd, WORD Key);
// Holds keys (VK_SHIFT, VK_CONTROL, ...) down in the thread's key state for a scope, as the
// keyboard would while they are pressed; the state before is put back at the end.
class HeldKeys
{
public:
    HeldKeys(std::initializer_list<BYTE> Keys) : HeldKeys(std::vector<BYTE>(Keys)) {}
    explicit HeldKeys(const std::vector<BYTE>& Keys);
    HeldKeys(const HeldKeys&) = delete;
    HeldKeys& operator=(const HeldKeys&) = delete;
    ~HeldKeys();

private:
    BYTE FSaved[256];
};

// Puts the cursor on a screen point and takes one message from the queue, so that the
// position GetMessagePos reports (the one a message handler sees) follows.
void MoveCursor(int X, int Y);

// Records the window events that this process raises in a range. In context (the hook is
// called as the event is raised): Wine drops an out-of-context event whose window is gone by
// the time the queue is pumped, so a window's last events would be lost. One recorder at a time.
class WinEventRecorder
{
public:
    struct Event
    {
        DWORD Kind;
        HWND Wnd;
        LONG Object;
        LONG Child;
    };
    WinEventRecorder(DWORD First, DWORD Last);
    WinEventRecorder(const WinEventRecorder&) = delete;
    WinEventRecorder& operator=(const WinEventRecorder&) = delete;
    ~WinEventRecorder();
    // The events so far (the queue pumped first), which are forgotten.
    std::vector<Event> Take();

private:
    static void CALLBACK Hear(HWINEVENTHOOK Hook, DWORD Kind, HWND Wnd, LONG Object, LONG Child, DWORD Thread,
                              DWORD Time);
    HWINEVENTHOOK FHook;
    std::vector<Event> FEvents;
};

// Sends a left click (or double click) at a client point.
void Click(HWND Wnd, int X, int Y, bool Double = false);
// Sends a press at one point, a move with the button held and a release at another.
void Drag(HWND Wnd, int X1, int Y1, int X2, int Y2);

// Runs an action from inside a modal loop: a hidden window that acts on a posted message.
struct LoopAction
{
    explicit LoopAction(std::function<void()> action)
        : wnd(AllocateHWnd([this, action](TMessage& m) {
              if (m.Msg == WM_APP)
                  action();
              else
                  m.Result = DefWindowProcA(wnd, m.Msg, m.WParam, m.LParam);
          }))
    {
    }
    LoopAction(const LoopAction&) = delete;
    LoopAction& operator=(const LoopAction&) = delete;
    ~LoopAction() { DeallocateHWnd(wnd); }
    void Post() { PostMessageA(wnd, WM_APP, 0, 0); }
    HWND wnd;
};

// Makes the session's menu font (SPI_SETNONCLIENTMETRICS, not saved) the one of a Japanese
// system, "MS UI Gothic" in the Shift-JIS character set: Wine's prefix has a Western one, in
// which Shift-JIS captions come out as Western letters.
void UseJapaneseMenuFont();

// Real input, one step after another, from inside whatever modal loop runs (a drag, a menu):
// the first step is posted to a hidden window of the script, and each further one runs once
// the step before it ran and the queue has drained (on a timer of that window, which comes only
// when nothing else waits). Mouse and keys go through SendInput, the mouse with absolute
// coordinates (relative moves are accelerated under Wine), so the cursor position, the
// messages' points, the key states and the capture's routing are those of real input.
// A deadline ends the running loop (Esc, then the capture released), releases a held button
// and makes Run answer false (the test asserts it), so that a hang fails and never blocks the
// run; it is watched from Start until Finish, also after the last step, when the loop the steps
// ran in has yet to end.
class InputScript
{
public:
    explicit InputScript(int DeadlineMs = 10000);
    ~InputScript();
    InputScript(const InputScript&) = delete;
    InputScript& operator=(const InputScript&) = delete;

    // The cursor to a screen point.
    InputScript& MoveTo(int X, int Y);
    InputScript& MoveTo(POINT P) { return MoveTo(P.x, P.y); }
    // The point asked for when the step runs (a window the steps before it opened).
    InputScript& MoveTo(std::function<POINT()> Where);
    // A mouse button (VK_LBUTTON, VK_RBUTTON or VK_MBUTTON) pressed, released, or both.
    InputScript& Press(BYTE Button = VK_LBUTTON);
    InputScript& Release(BYTE Button = VK_LBUTTON);
    InputScript& Click(BYTE Button = VK_LBUTTON) { return Press(Button).Release(Button); }
    InputScript& KeyDown(WORD Key);
    InputScript& KeyUp(WORD Key);
    InputScript& Key(WORD Key) { return KeyDown(Key).KeyUp(Key); }
    // Code-page-932 bytes typed as the characters they encode.
    InputScript& Type(const std::string& Bytes);
    // Holds the script until Done answers true.
    InputScript& WaitFor(std::function<bool()> Done);
    // Any action of the test, run in turn like the input. An action that dispatches messages
    // (a modal loop, a pump) runs the next steps from inside: one that only looks must not pump.
    InputScript& Call(std::function<void()> Action);

    // Posts the first step and returns: the steps run from whatever loop dispatches next.
    void Start();
    // Starts, then dispatches messages until every step ran or the deadline passed; true when
    // every step ran.
    bool Run();
    // The same after Start and a loop that ran some of the steps.
    bool Finish();
    bool Finished() const { return FNext >= FSteps.size(); }
    bool TimedOut() const { return FTimedOut; }

private:
    struct Step
    {
        std::function<void()> Action;
        std::function<bool()> Until;
    };
    InputScript& Add(std::function<void()> Action, std::function<bool()> Until = nullptr);
    void Handle(TMessage& Message);
    void Tick();
    void Expire();

    std::vector<Step> FSteps;
    size_t FNext = 0;
    bool FTimedOut = false;
    bool FArmed = false; // from Start until Finish: the deadline is watched
    int FDeadlineMs;
    DWORD FStartTick = 0;
    unsigned FHeldButtons = 0; // bit per button still down
    HWND FWnd = nullptr;
};

// The GDI objects (pens, brushes, bitmaps, fonts, regions, DCs...) this process holds, stock
// objects included: GetGuiResources answers 0 under Wine (error 120), so the handle table is
// walked there.
int GdiObjectCount();

// The whole window, non-client area (frame, caption, menu bar) included, as on the screen.
std::unique_ptr<TBitmap> CaptureWindow(HWND Wnd);
// The screen rectangle Rect as shown.
std::unique_ptr<TBitmap> CaptureScreen(const RECT& Rect);

// The shown popup menu window (class "#32768") of this process, or nullptr.
HWND PopupMenuWindow();
// The shown popup menu window as on the screen; nullptr when no menu is open.
std::unique_ptr<TBitmap> CapturePopupMenu();
// Opens a menu of Wnd by real input: Alt (SC_KEYMENU) with Mnemonic, as the keyboard does,
// and runs the steps from within the menu loop, each on a posted message of its own once the
// popup window is shown and painted, so that keys a step posts (PressMenuKey) are handled
// before the next step. The menu is closed afterwards if still open. False when no popup
// window came.
bool InMenuLoop(HWND Wnd, char Mnemonic, const std::vector<std::function<void()>>& Steps);
// Posts a key for the open menu; its loop reads it from the thread's queue.
void PressMenuKey(WORD Key);
// Runs Open (a message that may open a popup menu and return when it closes) and ends the menu
// from inside its loop once its window shows. True when a menu opened; Rect receives where
// its window stood.
bool OpensMenu(const std::function<void()>& Open, RECT* Rect = nullptr);

// The whole window, frame included, as its own surface holds it.
std::unique_ptr<TBitmap> WindowSurface(HWND Wnd);
// The client area as it was painted on the screen (the window must be shown).
std::unique_ptr<TBitmap> CaptureClient(HWND Wnd);
// The client area as it stands after the queue is pumped: nothing is redrawn first, so that
// what a window's own partial repaints left is what is captured.
std::unique_ptr<TBitmap> CaptureClientAsItStands(HWND Wnd);
// The client area as the window paints it on request (WM_PRINTCLIENT into a bitmap).
std::unique_ptr<TBitmap> PrintClient(HWND Wnd);

// An RGB colour as the capture holds it (system colours resolved).
inline TColor Rgb(TColor Color) { return ColorToRGB(Color) & 0xFFFFFF; }

// PNG bytes (8-bit RGB, stored deflate blocks) of a bitmap.
std::vector<uint8_t> EncodePng(const TBitmap& Bitmap);
// Writes the bitmap as FileName into the folder named by LUMVAR_TEST_OUTPUT (or the current
// folder); returns the path written, or an empty string on failure.
std::string SavePng(const TBitmap& Bitmap, const std::string& FileName);

// CRC-32 (as PNG uses it) and Adler-32 (as zlib uses it), exposed for tests of the writer.
uint32_t Crc32(const uint8_t* Data, size_t Size, uint32_t Crc = 0);
uint32_t Adler32(const uint8_t* Data, size_t Size);

} // namespace harness
