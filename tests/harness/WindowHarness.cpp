/*
 * Drives real windows from the test process and reads back what they show: input is sent or
 * posted, windows and the screen are copied into bitmaps, and these are written as PNG. Pump ties
 * the parts together, since posted input takes effect there and results are read after it. Menus
 * and modal loops block their caller, so the menu helpers and InputScript work from inside the
 * loop, by messages that bring up their next step. The remaining helpers look at other processes,
 * the clipboard and the command line, with time limits where an answer may not come.
 */
#include "WindowHarness.h"

#include "framework/Forms.h"

#include <shellapi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace harness {

// Hands out one form, made on the first call and shared by the tests, so callers must not delete
// it. Each call resets the properties below, which keeps one test's changes from the next.
TForm* HostForm()
{
    static TForm* form = nullptr;
    static TFont* font = nullptr; // the form's own, for the tests after one that changed it
    static bool settled = false;
    if (!form) {
        form = CreateForm<TForm>(Application);
        form->SetCaption("Test host");
        form->Show();
        font = new TFont();
        font->Assign(form->Font());
    }
    form->SetKeyPreview(false);
    form->SetOnKeyDown(nullptr);
    form->SetColor(clBtnFace);
    form->Font()->Assign(font);
    // The frame's size is the outer size less the client size: an outer width of 408 with 392
    // inside has a frame of 16, so 416 is asked for. On the first call settled forces this even if
    // the size already fits.
    if (form->ClientWidth() != 400 || form->ClientHeight() != 300 || !settled) {
        // Both sides in one request: the window manager answers each request in turn, and Wine
        // takes a late answer to the width alone for the window's size, for a moment.
        form->SetBounds(form->Left(), form->Top(), form->Width() - form->ClientWidth() + 400,
                        form->Height() - form->ClientHeight() + 300);
        Settle(form->Handle());
        settled = true;
    }
    Pump();
    return form;
}

// Returns once the window's rectangle has stayed the same for QuietMs, or after 3 seconds in all;
// the caller is not told which. With QuietMs at 100 and a last move seen after 40 ms, it ends at
// about 140 ms.
void Settle(HWND Wnd, int QuietMs)
{
    auto same = [](const RECT& a, const RECT& b) {
        return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
    };
    RECT last{};
    GetWindowRect(Wnd, &last);
    DWORD start = GetTickCount(), quietSince = start;
    // Unsigned differences stay right when the tick count wraps around to zero.
    while (GetTickCount() - quietSince < static_cast<DWORD>(QuietMs) && GetTickCount() - start < 3000) {
        Sleep(10);
        Pump();
        RECT now{};
        GetWindowRect(Wnd, &now);
        if (!same(now, last)) {
            last = now;
            quietSince = GetTickCount();
        }
    }
}

// Makes a fixed number of passes without checking that the queue is empty. Anything that needs
// time belongs in Settle or WaitUntil.
void Pump()
{
    // Painting and posted messages can queue further messages; a few passes drain them.
    for (int i = 0; i < 5; ++i)
        Application->ProcessMessages();
}

void RunIdleStep()
{
    Pump();
    // A timer without a window puts WM_TIMER into the thread's queue, so a HandleMessage that
    // waits for a message gets one after about 10 ms.
    UINT_PTR timer = SetTimer(nullptr, 0, 10, nullptr);
    for (int i = 0; i < 3; ++i)
        Application->HandleMessage();
    KillTimer(nullptr, timer);
    Pump();
}

void TypeBytes(HWND Wnd, const std::string& Bytes)
{
    // Each byte is a message of its own, so a double-byte character arrives as lead byte, then
    // trail byte. The cast keeps 0x82 from being sign-extended to 0xFFFFFF82.
    for (char c : Bytes)
        PostMessageA(Wnd, WM_CHAR, static_cast<unsigned char>(c), 1);
    Pump();
}

void PressKey(HWND Wnd, WORD Key)
{
    PostMessageA(Wnd, WM_KEYDOWN, Key, 1);
    // Bits 30 and 31 say that the key was down before and is now going up; the low word is a
    // repeat count of 1.
    PostMessageA(Wnd, WM_KEYUP, Key, static_cast<LPARAM>(0xC0000001u));
    Pump();
}

// Changes the calling thread's key table, which GetKeyState reads, and not the state
// GetAsyncKeyState reports. The destructor writes the whole saved table back, so nested guards
// must end in reverse order.
HeldKeys::HeldKeys(const std::vector<BYTE>& Keys)
{
    GetKeyboardState(FSaved);
    BYTE keys[256];
    std::copy(std::begin(FSaved), std::end(FSaved), keys);
    // The high bit means down. Assigning the byte also clears its toggle bit.
    for (BYTE key : Keys)
        keys[key] = 0x80;
    SetKeyboardState(keys);
}

HeldKeys::~HeldKeys()
{
    SetKeyboardState(FSaved);
}

// The messages go straight to Wnd, without hit testing and without moving the cursor. Double adds
// the second half of the order Windows uses: down, up, double-click, up.
void Click(HWND Wnd, int X, int Y, bool Double)
{
    LPARAM at = MAKELPARAM(X, Y);
    SendMessageA(Wnd, WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageA(Wnd, WM_LBUTTONUP, 0, at);
    if (Double) {
        SendMessageA(Wnd, WM_LBUTTONDBLCLK, MK_LBUTTON, at);
        SendMessageA(Wnd, WM_LBUTTONUP, 0, at);
    }
    Pump();
}

// One move goes directly to the end point, with MK_LBUTTON set as in a real drag; the release no
// longer carries it.
void Drag(HWND Wnd, int X1, int Y1, int X2, int Y2)
{
    SendMessageA(Wnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(X1, Y1));
    SendMessageA(Wnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(X2, Y2));
    SendMessageA(Wnd, WM_LBUTTONUP, 0, MAKELPARAM(X2, Y2));
    Pump();
}

int GdiObjectCount()
{
    // Zero means that the system gave no count, and the handle table is then searched instead.
    if (DWORD count = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS))
        return static_cast<int>(count);
    // A GDI handle's low word indexes the process's handle table, and Wine takes a handle with
    // a zero high word for whichever object the entry holds.
    int count = 0;
    // Index 0 would be the null handle. The counter is wider than 16 bits, so the loop can get
    // past 0xFFFF and end.
    for (uintptr_t index = 1; index <= 0xFFFF; ++index)
        if (GetObjectType(reinterpret_cast<HGDIOBJ>(index)) != 0)
            ++count;
    return count;
}

// Repaints everything first, children included, so the picture shows what the window would draw
// now. CaptureClientAsItStands draws only what is already invalid: a change whose area was not
// invalidated keeps its old pixels there.
std::unique_ptr<TBitmap> CaptureClient(HWND Wnd)
{
    RedrawWindow(Wnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    return CaptureClientAsItStands(Wnd);
}

std::unique_ptr<TBitmap> CaptureClientAsItStands(HWND Wnd)
{
    Pump();
    UpdateWindow(Wnd);
    RECT client;
    GetClientRect(Wnd, &client);
    // A client rectangle starts at 0,0, so right and bottom are its width and height.
    auto bitmap = std::make_unique<TBitmap>(client.right, client.bottom);
    HDC dc = GetDC(Wnd);
    BitBlt(bitmap->Canvas()->Handle(), 0, 0, client.right, client.bottom, dc, 0, 0, SRCCOPY);
    ReleaseDC(Wnd, dc);
    return bitmap;
}

namespace {

// Reads the display itself, so whatever covers the rectangle is in the picture. An empty or
// inverted rectangle gives nullptr.
std::unique_ptr<TBitmap> CaptureScreenRect(const RECT& Rect)
{
    int width = Rect.right - Rect.left, height = Rect.bottom - Rect.top;
    if (width <= 0 || height <= 0)
        return nullptr;
    auto bitmap = std::make_unique<TBitmap>(width, height);
    HDC screen = GetDC(nullptr);
    BitBlt(bitmap->Canvas()->Handle(), 0, 0, width, height, screen, Rect.left, Rect.top, SRCCOPY);
    ReleaseDC(nullptr, screen);
    return bitmap;
}

BOOL CALLBACK FindMenuWindow(HWND Wnd, LPARAM Data)
{
    DWORD process = 0;
    GetWindowThreadProcessId(Wnd, &process);
    // #32768 is the system's window class for popup menus. The process check keeps out menus of
    // other programs, and returning FALSE ends the search at the first match.
    if (process == GetCurrentProcessId() && IsWindowVisible(Wnd) && ClassName(Wnd) == "#32768") {
        *reinterpret_cast<HWND*>(Data) = Wnd;
        return FALSE;
    }
    return TRUE;
}

} // namespace

std::unique_ptr<TBitmap> CaptureScreen(const RECT& Rect)
{
    return CaptureScreenRect(Rect);
}

void MoveCursor(int X, int Y)
{
    SetCursorPos(X, Y);
    PostThreadMessageA(GetCurrentThreadId(), WM_NULL, 0, 0);
    MSG msg;
    PeekMessageA(&msg, nullptr, WM_NULL, WM_NULL, PM_REMOVE);
}

namespace {

// A hook callback gets no pointer of the caller's, so Hear finds its recorder here. That allows
// one live recorder at a time.
WinEventRecorder* GRecorder = nullptr;

} // namespace

// Listens to all threads of this process and to no other. In-context delivery calls Hear while the
// event is being raised, so no message loop is needed for it.
WinEventRecorder::WinEventRecorder(DWORD First, DWORD Last)
    : FHook(SetWinEventHook(First, Last, GetModuleHandleA(nullptr), &WinEventRecorder::Hear, GetCurrentProcessId(),
                            0, WINEVENT_INCONTEXT))
{
    GRecorder = this;
}

WinEventRecorder::~WinEventRecorder()
{
    if (FHook)
        UnhookWinEvent(FHook);
    GRecorder = nullptr;
}

std::vector<WinEventRecorder::Event> WinEventRecorder::Take()
{
    // Lets queued messages raise their events first. The swap then empties the list, so each call
    // returns what came since the last one.
    Pump();
    std::vector<Event> events;
    events.swap(FEvents);
    return events;
}

void CALLBACK WinEventRecorder::Hear(HWINEVENTHOOK, DWORD Kind, HWND Wnd, LONG Object, LONG Child, DWORD, DWORD)
{
    if (GRecorder)
        GRecorder->FEvents.push_back({Kind, Wnd, Object, Child});
}

void UseJapaneseMenuFont()
{
    NONCLIENTMETRICSA metrics{};
    // The size must be set before the query, which also fills in the other metrics, so that only
    // the menu font changes below.
    metrics.cbSize = sizeof metrics;
    SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
    lstrcpyA(metrics.lfMenuFont.lfFaceName, "MS UI Gothic");
    metrics.lfMenuFont.lfCharSet = SHIFTJIS_CHARSET;
    // The final 0 keeps the change out of the user's profile and sends no WM_SETTINGCHANGE. The
    // setting itself holds beyond this process.
    SystemParametersInfoA(SPI_SETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
}

std::unique_ptr<TBitmap> CaptureWindow(HWND Wnd)
{
    // RDW_FRAME has the title bar and borders painted too, as the capture covers the whole window.
    RedrawWindow(Wnd, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_UPDATENOW | RDW_ALLCHILDREN);
    Pump();
    RECT rect;
    GetWindowRect(Wnd, &rect);
    return CaptureScreenRect(rect);
}

HWND PopupMenuWindow()
{
    HWND found = nullptr;
    EnumWindows(FindMenuWindow, reinterpret_cast<LPARAM>(&found));
    return found;
}

std::unique_ptr<TBitmap> CapturePopupMenu()
{
    HWND menu = PopupMenuWindow();
    if (!menu)
        return nullptr;
    // Read from the window's own surface: Wine copies a surface to the display only when the
    // thread next waits for messages, which a menu loop step does not.
    UpdateWindow(menu);
    return WindowSurface(menu);
}

// Copies with a window DC, whose origin is the window's outer corner, so frame and title are
// included. Nothing is repainted here.
std::unique_ptr<TBitmap> WindowSurface(HWND Wnd)
{
    RECT rect;
    GetWindowRect(Wnd, &rect);
    auto bitmap = std::make_unique<TBitmap>(rect.right - rect.left, rect.bottom - rect.top);
    HDC dc = GetWindowDC(Wnd);
    BitBlt(bitmap->Canvas()->Handle(), 0, 0, bitmap->Width(), bitmap->Height(), dc, 0, 0, SRCCOPY);
    ReleaseDC(Wnd, dc);
    return bitmap;
}

// Only posts and does not pump: the keys are meant for the menu loop already running, and Pump
// would take them out of the queue before it.
void PressMenuKey(WORD Key)
{
    HWND target = GetActiveWindow();
    PostMessageA(target, WM_KEYDOWN, Key, 1);
    PostMessageA(target, WM_KEYUP, Key, static_cast<LPARAM>(0xC0000001u));
}

// Opens a menu by its mnemonic and runs Steps inside the menu's own loop, one for each turn of
// poll. The result tells whether a menu appeared; if none did, no step has run.
bool InMenuLoop(HWND Wnd, char Mnemonic, const std::vector<std::function<void()>>& Steps)
{
    size_t next = 0;
    int tries = 0;
    bool opened = false;
    std::unique_ptr<LoopAction> poll;
    // The pointer exists before the lambda, which captures it by reference in order to post itself
    // again.
    poll = std::make_unique<LoopAction>([&] {
        HWND menu = PopupMenuWindow();
        if (!opened) {
            if (!menu) {
                // 300 tries of 10 ms give the menu about 3 seconds. After that EndMenu lets the
                // blocked SendMessageA below return.
                if (++tries < 300) {
                    Sleep(10);
                    poll->Post();
                } else {
                    EndMenu();
                }
                return;
            }
            // Stays set, so a step that closes the menu does not start the wait for it again.
            opened = true;
        }
        if (menu)
            UpdateWindow(menu);
        if (next < Steps.size()) {
            Steps[next++]();
            // Posted after the step, so the next one runs in a later turn of the loop, with this
            // one's effects in place.
            poll->Post();
        } else {
            EndMenu();
        }
    });
    SetForegroundWindow(Wnd);
    SetActiveWindow(Wnd);
    // Queued before the menu opens, because the call below does not return until it has closed.
    poll->Post();
    // The menu loop runs inside this call and returns when the menu closes.
    SendMessageA(Wnd, WM_SYSCOMMAND, SC_KEYMENU, static_cast<unsigned char>(tolower(static_cast<unsigned char>(Mnemonic))));
    if (PopupMenuWindow())
        EndMenu();
    Pump();
    return opened;
}

// Tells whether Open brings up a popup menu and closes that menu at once, since Open may be
// blocked in its loop. Rect is written only when a menu was found; the wait is about a second.
bool OpensMenu(const std::function<void()>& Open, RECT* Rect)
{
    bool opened = false, opening = true;
    int tries = 0;
    std::unique_ptr<LoopAction> poll;
    poll = std::make_unique<LoopAction>([&] {
        if (!opening) // Open came back without a menu loop
            return;
        if (HWND menu = PopupMenuWindow()) {
            opened = true;
            if (Rect)
                GetWindowRect(menu, Rect);
            EndMenu();
        } else if (++tries < 100) {
            Sleep(10);
            poll->Post();
        }
    });
    poll->Post();
    Open();
    // Cleared before Pump: a poll still queued then runs while the locals exist, and does nothing.
    opening = false;
    Pump();
    return opened;
}

// Asks the window to draw into the bitmap, so nothing is read from the screen and covering windows
// do not matter. PRF_CHILDREN is not given, so child windows are not requested.
std::unique_ptr<TBitmap> PrintClient(HWND Wnd)
{
    RECT client;
    GetClientRect(Wnd, &client);
    auto bitmap = std::make_unique<TBitmap>(client.right, client.bottom);
    SendMessageA(Wnd, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(bitmap->Canvas()->Handle()),
                 PRF_CLIENT | PRF_ERASEBKGND);
    return bitmap;
}

// Inverts Crc on entry and again on exit, so a result can be passed back in to continue over the
// next block, and empty input returns Crc unchanged. Starting from 0, the text "123456789" gives
// 0xCBF43926.
uint32_t Crc32(const uint8_t* Data, size_t Size, uint32_t Crc)
{
    static uint32_t table[256];
    static bool ready = false;
    if (!ready) {
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            table[n] = c;
        }
        ready = true;
    }
    Crc = ~Crc;
    for (size_t i = 0; i < Size; ++i)
        Crc = table[(Crc ^ Data[i]) & 0xFF] ^ (Crc >> 8);
    return ~Crc;
}

uint32_t Adler32(const uint8_t* Data, size_t Size)
{
    uint32_t a = 1, b = 0;
    for (size_t i = 0; i < Size; ++i) {
        // Reduced after each byte, so the sums never overflow. The single byte 97 makes both 98,
        // which gives 0x00620062; empty input gives 1.
        a = (a + Data[i]) % 65521;
        b = (b + a) % 65521;
    }
    return (b << 16) | a;
}

namespace {

void PutBigEndian(std::vector<uint8_t>& out, uint32_t v)
{
    out.push_back(static_cast<uint8_t>(v >> 24));
    out.push_back(static_cast<uint8_t>(v >> 16));
    out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(v));
}

void PutChunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data)
{
    PutBigEndian(out, static_cast<uint32_t>(data.size()));
    // Taken after the length was written, because a chunk's checksum covers type and data but not
    // the length. The length counts the data alone, so IEND has 0.
    size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    PutBigEndian(out, Crc32(out.data() + start, out.size() - start));
}

} // namespace

std::vector<uint8_t> EncodePng(const TBitmap& Bitmap)
{
    int width = Bitmap.Width(), height = Bitmap.Height();
    std::vector<uint8_t> raw;
    // Each row is one filter byte plus three bytes a pixel: 400 by 300 takes 300 * 1201 = 360300
    // bytes.
    raw.reserve(static_cast<size_t>(height) * (width * 3 + 1));
    for (int y = 0; y < height; ++y) {
        raw.push_back(0); // no filter
        for (int x = 0; x < width; ++x) {
            TColor c = Bitmap.Pixel(x, y);
            // TColor keeps red in its low byte, so going from low to high gives the R, G, B order
            // of PNG.
            raw.push_back(static_cast<uint8_t>(c & 0xFF));
            raw.push_back(static_cast<uint8_t>((c >> 8) & 0xFF));
            raw.push_back(static_cast<uint8_t>((c >> 16) & 0xFF));
        }
    }
    // zlib stream of stored deflate blocks.
    std::vector<uint8_t> z{0x78, 0x01};
    size_t pos = 0;
    do {
        // A stored block has a 16-bit length, so 360300 bytes become five blocks of 65535 and a
        // last one of 32625. The loop tests at its end, so even empty data gets the final block a
        // stream needs.
        size_t n = std::min<size_t>(65535, raw.size() - pos);
        bool last = pos + n == raw.size();
        z.push_back(last ? 1 : 0);
        z.push_back(static_cast<uint8_t>(n & 0xFF));
        z.push_back(static_cast<uint8_t>(n >> 8));
        // The length is followed by its complement, which decoders check.
        z.push_back(static_cast<uint8_t>(~n & 0xFF));
        z.push_back(static_cast<uint8_t>((~n >> 8) & 0xFF));
        z.insert(z.end(), raw.begin() + pos, raw.begin() + pos + n);
        pos += n;
    } while (pos < raw.size());
    // Taken over the unpacked rows, not over the blocks around them.
    PutBigEndian(z, Adler32(raw.data(), raw.size()));

    std::vector<uint8_t> png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> header;
    PutBigEndian(header, static_cast<uint32_t>(width));
    PutBigEndian(header, static_cast<uint32_t>(height));
    header.insert(header.end(), {8, 2, 0, 0, 0}); // 8-bit RGB, deflate, no filter, no interlace
    PutChunk(png, "IHDR", header);
    PutChunk(png, "IDAT", z);
    PutChunk(png, "IEND", {});
    return png;
}

// Writes to the folder named by the environment variable, or to the current directory if that is
// unset or empty. Returns the path used, or an empty string if the file could not be opened or
// fully written.
std::string SavePng(const TBitmap& Bitmap, const std::string& FileName)
{
    const char* folder = std::getenv("LUMVAR_TEST_OUTPUT");
    std::string path = folder && *folder ? std::string(folder) + "\\" + FileName : FileName;
    std::vector<uint8_t> png = EncodePng(Bitmap);
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return std::string();
    bool ok = std::fwrite(png.data(), 1, png.size(), file) == png.size();
    // fclose stands first so that the file is closed even after a short write; its result also
    // reports data that failed to flush.
    ok = std::fclose(file) == 0 && ok;
    return ok ? path : std::string();
}

} // namespace harness

std::string harness::ClassName(HWND Wnd)
{
    char name[256] = {};
    GetClassNameA(Wnd, name, sizeof name);
    return name;
}

// Finds descendants at any depth, as EnumChildWindows also enters the children of children. The
// parameter hides the function of the same name, hence the qualified call in the lambda.
std::vector<HWND> harness::ChildrenOfClass(HWND Parent, const std::string& ClassName)
{
    struct Search
    {
        const std::string& cls;
        std::vector<HWND> found;
    } search{ClassName, {}};
    EnumChildWindows(
        Parent,
        [](HWND Wnd, LPARAM Data) -> BOOL {
            auto* s = reinterpret_cast<Search*>(Data);
            if (harness::ClassName(Wnd) == s->cls)
                s->found.push_back(Wnd);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// Gives the first visible top-level window of that class, or nullptr as long as there is none.
HWND harness::ProcessWindow(DWORD Process, const std::string& ClassName)
{
    struct Search
    {
        DWORD process;
        const std::string& cls;
        HWND found;
    } search{Process, ClassName, nullptr};
    EnumWindows(
        [](HWND Wnd, LPARAM Data) -> BOOL {
            auto* s = reinterpret_cast<Search*>(Data);
            DWORD pid = 0;
            GetWindowThreadProcessId(Wnd, &pid);
            if (pid == s->process && IsWindowVisible(Wnd) && harness::ClassName(Wnd) == s->cls) {
                s->found = Wnd;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// Does not pump; a condition that depends on this thread's messages has to do so itself. Only the
// sleeps count as time: 500 ms means 25 checks and a last one after them, and a timeout of 0 still
// checks once.
bool harness::WaitUntil(const std::function<bool()>& Done, int TimeoutMs)
{
    for (int waited = 0; waited < TimeoutMs; waited += 20) {
        if (Done())
            return true;
        Sleep(20);
    }
    return Done();
}

std::string harness::ClipboardText()
{
    std::string text;
    // Another process may hold the clipboard open for a moment.
    bool open = false;
    // Up to 50 tries, 20 ms apart, about a second in all. A clipboard that stays busy gives the
    // same empty string as one without text.
    for (int attempt = 0; attempt < 50 && !(open = OpenClipboard(nullptr) != FALSE); ++attempt)
        Sleep(20);
    if (!open)
        return text;
    if (HANDLE data = GetClipboardData(CF_TEXT)) {
        if (const char* p = static_cast<const char*>(GlobalLock(data))) {
            // Copied while locked: the handle belongs to the clipboard, so it is neither freed
            // here nor used after CloseClipboard.
            text = p;
            GlobalUnlock(data);
        }
    }
    CloseClipboard();
    return text;
}

// Gives the process WaitMs to end by itself before terminating it. The structure is cleared at the
// end, so a second call returns at once.
void harness::EndProcess(PROCESS_INFORMATION& Process, DWORD WaitMs)
{
    if (!Process.hProcess)
        return;
    if (WaitForSingleObject(Process.hProcess, WaitMs) == WAIT_TIMEOUT)
        TerminateProcess(Process.hProcess, 1);
    // Termination is not finished when TerminateProcess returns, so its end is awaited, for at
    // most 10 seconds.
    WaitForSingleObject(Process.hProcess, 10000);
    CloseHandle(Process.hProcess);
    CloseHandle(Process.hThread);
    Process = PROCESS_INFORMATION{};
}

bool harness::SaveScreen(HWND Wnd, const std::string& FileName)
{
    // Let the window paint everything before the picture is taken.
    RedrawWindow(Wnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
    for (int i = 0; i < 5; ++i) {
        DWORD_PTR ignored = 0;
        // The answer comes only when the window's thread takes messages again, so each round lets
        // it get on with painting. The limit keeps a hung program from blocking the test.
        SendMessageTimeoutA(Wnd, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 5000, &ignored);
        Sleep(100);
    }
    int width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
    TBitmap bitmap(width, height);
    HDC screen = GetDC(nullptr);
    BitBlt(bitmap.Canvas()->Handle(), 0, 0, width, height, screen, 0, 0, SRCCOPY);
    ReleaseDC(nullptr, screen);
    std::vector<uint8_t> png = EncodePng(bitmap);
    FILE* out = fopen(FileName.c_str(), "wb");
    if (!out)
        return false;
    bool written = fwrite(png.data(), 1, png.size(), out) == png.size();
    return fclose(out) == 0 && written;
}

std::vector<std::string> harness::CommandLineArguments()
{
    std::vector<std::string> result;
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    for (int i = 1; argv && i < argc; ++i) {
        // The size includes the terminating null because the length is given as -1: "ab" yields 3,
        // and the string gets 2 characters. Arguments start at index 1, after the program's name.
        int size = WideCharToMultiByte(CP_ACP, 0, argv[i], -1, nullptr, 0, nullptr, nullptr);
        std::string arg(size > 0 ? size - 1 : 0, '\0');
        if (size > 1)
            WideCharToMultiByte(CP_ACP, 0, argv[i], -1, arg.data(), size, nullptr, nullptr);
        result.push_back(arg);
    }
    LocalFree(argv);
    return result;
}

// Sends WM_GETTEXT itself, which also reads controls of other processes, and gives up after 5
// seconds. The marker text tells a window that did not answer from one with empty text.
std::string harness::WindowText(HWND Wnd)
{
    char text[4096] = {};
    DWORD_PTR got = 0;
    if (!SendMessageTimeoutA(Wnd, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG, 5000,
                             &got))
        return "<no answer>";
    return std::string(text, std::min<size_t>(got, sizeof text - 1));
}

// --- InputScript ---

namespace harness {

namespace {

constexpr UINT InputScriptStep = WM_APP + 40;
constexpr UINT_PTR InputScriptTimer = 1;

void SendOne(INPUT& Input)
{
    SendInput(1, &Input, sizeof Input);
}

// Absolute coordinates are 0..65535 across the primary screen.
void SendMoveTo(int X, int Y)
{
    // Adding half the size rounds to the nearest unit, so that the pixel survives the way back. On
    // a screen 1000 wide, x = 1 gives 66, which maps to pixel 1 again; 65 would fall to 0.
    int w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
    INPUT in{};
    in.type = INPUT_MOUSE;
    in.mi.dx = static_cast<LONG>((static_cast<long long>(X) * 65536 + w / 2) / w);
    in.mi.dy = static_cast<LONG>((static_cast<long long>(Y) * 65536 + h / 2) / h);
    in.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    SendOne(in);
}

DWORD ButtonFlag(BYTE Button, bool Down)
{
    switch (Button) {
    case VK_RBUTTON: return Down ? MOUSEEVENTF_RIGHTDOWN : MOUSEEVENTF_RIGHTUP;
    case VK_MBUTTON: return Down ? MOUSEEVENTF_MIDDLEDOWN : MOUSEEVENTF_MIDDLEUP;
    default: return Down ? MOUSEEVENTF_LEFTDOWN : MOUSEEVENTF_LEFTUP;
    }
}

void SendButton(BYTE Button, bool Down)
{
    INPUT in{};
    in.type = INPUT_MOUSE;
    in.mi.dwFlags = ButtonFlag(Button, Down);
    SendOne(in);
}

void SendKey(WORD Key, bool Down)
{
    INPUT in{};
    in.type = INPUT_KEYBOARD;
    in.ki.wVk = Key;
    in.ki.wScan = static_cast<WORD>(MapVirtualKeyA(Key, MAPVK_VK_TO_VSC));
    in.ki.dwFlags = Down ? 0 : KEYEVENTF_KEYUP;
    SendOne(in);
}

// One bit for each button, combined in FHeldButtons. Like ButtonFlag, it takes any other value as
// the left button.
unsigned ButtonBit(BYTE Button)
{
    return Button == VK_RBUTTON ? 2u : Button == VK_MBUTTON ? 4u : 1u;
}

constexpr BYTE ScriptButtons[] = {VK_LBUTTON, VK_RBUTTON, VK_MBUTTON};

} // namespace

InputScript::InputScript(int DeadlineMs) : FDeadlineMs(DeadlineMs)
{
    // The steps are driven by messages to this hidden window, so they run in whichever loop
    // dispatches the thread's messages, modal ones included. The callback keeps this object's
    // address.
    FWnd = AllocateHWnd([this](TMessage& M) { Handle(M); });
}

InputScript::~InputScript()
{
    KillTimer(FWnd, InputScriptTimer);
    // Injected presses change the state of the whole session, so a button left down would reach
    // the next test.
    for (BYTE button : ScriptButtons)
        if (FHeldButtons & ButtonBit(button))
            SendButton(button, false);
    DeallocateHWnd(FWnd);
}

// Appends a step: Until is waited for first, then Action runs. Either may be empty, and returning
// the script lets calls be chained.
InputScript& InputScript::Add(std::function<void()> Action, std::function<bool()> Until)
{
    FSteps.push_back({std::move(Action), std::move(Until)});
    return *this;
}

InputScript& InputScript::MoveTo(int X, int Y)
{
    return Add([X, Y] { SendMoveTo(X, Y); });
}

InputScript& InputScript::MoveTo(std::function<POINT()> Where)
{
    // Where is asked when the step runs, so it can give the place of a window that did not exist
    // when the script was built.
    return Add([Where] {
        POINT p = Where();
        SendMoveTo(p.x, p.y);
    });
}

InputScript& InputScript::Press(BYTE Button)
{
    return Add([this, Button] {
        FHeldButtons |= ButtonBit(Button);
        SendButton(Button, true);
    });
}

InputScript& InputScript::Release(BYTE Button)
{
    return Add([this, Button] {
        FHeldButtons &= ~ButtonBit(Button);
        SendButton(Button, false);
    });
}

InputScript& InputScript::KeyDown(WORD Key)
{
    return Add([Key] { SendKey(Key, true); });
}

InputScript& InputScript::KeyUp(WORD Key)
{
    return Add([Key] { SendKey(Key, false); });
}

// Takes the bytes as code page 932 and types each UTF-16 unit as a key down and up: 0x82 0xA0
// becomes the one character U+3042. The whole text is a single step.
InputScript& InputScript::Type(const std::string& Bytes)
{
    return Add([Bytes] {
        int n = MultiByteToWideChar(932, 0, Bytes.data(), static_cast<int>(Bytes.size()), nullptr, 0);
        std::wstring wide(n, L'\0');
        MultiByteToWideChar(932, 0, Bytes.data(), static_cast<int>(Bytes.size()), wide.data(), n);
        for (wchar_t c : wide)
            for (DWORD up : {DWORD(0), DWORD(KEYEVENTF_KEYUP)}) {
                INPUT in{};
                in.type = INPUT_KEYBOARD;
                in.ki.wScan = c;
                in.ki.dwFlags = KEYEVENTF_UNICODE | up;
                SendOne(in);
            }
    });
}

InputScript& InputScript::WaitFor(std::function<bool()> Done)
{
    return Add(nullptr, std::move(Done));
}

InputScript& InputScript::Call(std::function<void()> Action)
{
    return Add(std::move(Action));
}

// The deadline counts from here. A test that runs a loop of its own calls Start, enters that loop,
// and calls Finish afterwards.
void InputScript::Start()
{
    FStartTick = GetTickCount();
    FArmed = true;
    PostMessageA(FWnd, InputScriptStep, 0, 0);
}

bool InputScript::Run()
{
    Start();
    return Finish();
}

bool InputScript::Finish()
{
    MSG msg;
    while (!Finished() && !FTimedOut) {
        BOOL got = GetMessageA(&msg, nullptr, 0, 0);
        if (got == 0) {
            // The quit message has been taken from the queue here, so it is posted again for the
            // loop outside.
            PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        if (got == -1)
            break;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    // Disarmed first, so a step message that Pump still delivers runs nothing.
    FArmed = false;
    KillTimer(FWnd, InputScriptTimer);
    Pump();
    return Finished() && !FTimedOut;
}

void InputScript::Handle(TMessage& Message)
{
    if (Message.Msg == InputScriptStep || (Message.Msg == WM_TIMER && Message.WParam == InputScriptTimer)) {
        Tick();
        return;
    }
    Message.Result = DefWindowProcA(FWnd, Message.Msg, Message.WParam, Message.LParam);
}

// Runs at most one step a call and sets the timer for the next. The deadline is checked before
// anything else, so a condition that never comes true cannot hold the script for ever.
void InputScript::Tick()
{
    if (FTimedOut || !FArmed) {
        KillTimer(FWnd, InputScriptTimer);
        return;
    }
    if (GetTickCount() - FStartTick > static_cast<DWORD>(FDeadlineMs)) {
        Expire();
        return;
    }
    // Every step ran, but the loop they ran in may never end: the deadline is still watched
    // until Finish.
    if (Finished()) {
        SetTimer(FWnd, InputScriptTimer, 20, nullptr);
        return;
    }
    // Input a step sent is read first: the timer comes again once the queue has drained.
    if (HIWORD(GetQueueStatus(QS_INPUT | QS_POSTMESSAGE | QS_PAINT))) {
        SetTimer(FWnd, InputScriptTimer, 5, nullptr);
        return;
    }
    Step& step = FSteps[FNext];
    if (step.Until && !step.Until()) {
        SetTimer(FWnd, InputScriptTimer, 10, nullptr);
        return;
    }
    // Advanced before the action: if that enters a loop, the next Tick comes while it still runs
    // and must not start the same step again.
    ++FNext;
    // The timer first: an action may run a loop of its own, which runs the next steps.
    SetTimer(FWnd, InputScriptTimer, Finished() ? 20 : 5, nullptr);
    if (step.Action)
        step.Action();
}

// Ends an overdue script in a way that also frees a blocked caller: Escape and the lost capture
// make menus and drags give up, so control can get back to Finish, which then returns false.
void InputScript::Expire()
{
    FTimedOut = true;
    KillTimer(FWnd, InputScriptTimer);
    std::fprintf(stderr, "input script: step %u of %u not done after %d ms\n", static_cast<unsigned>(FNext),
                 static_cast<unsigned>(FSteps.size()), FDeadlineMs);
    SendKey(VK_ESCAPE, true);
    SendKey(VK_ESCAPE, false);
    ReleaseCapture();
    for (BYTE button : ScriptButtons)
        if (FHeldButtons & ButtonBit(button))
            SendButton(button, false);
    // Cleared so that the destructor does not release the same buttons again.
    FHeldButtons = 0;
}

} // namespace harness
