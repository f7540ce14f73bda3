// Times the themed layer against the system's own share of the same work, in one run:
//   gradient      10 000 GradientFillRects of 200 x 24 on the ramp road (the system's
//                 GradientFill turned off), against GradientFill of msimg32 on the same
//                 rectangles and colours;
//   gradient_lines the same with the ramp's lines painted one GDI call each, for comparison;
//   theme_switch  WM_THEMECHANGED sent 200 times to the manager's window (environment update,
//                 visual-style handles closed and opened, broadcast to 20 listeners), against
//                 200 times LoadLibrary of "uxtheme.dll", OpenThemeData and CloseThemeData of the
//                 ten classes on one window, and FreeLibrary;
//   button_face   a 75 x 23 flat button's face and caption "OK" painted 10 000 times through the
//                 default theme (PaintButtonFace and PaintItemCaption, idle and hot by turns) into
//                 a bitmap, against a BUTTON of the same size and caption printing itself there
//                 10 000 times (WM_PRINTCLIENT); with visual styles and on the classic road;
//   edit_frame    DrawEditFrame of a 200 x 21 field 10 000 times, against an EDIT with
//                 WS_EX_CLIENTEDGE printing its frame (WM_PRINT with PRF_NONCLIENT); both roads;
//   edit_edge     the same against DrawEdge(EDGE_SUNKEN) and a window-coloured fill, since
//                 Wine's EDIT prints no frame (the run says how many pixels it painted);
//   button_hover  the mouse moved 500 times back and forth across a row of 20 flat themed
//                 buttons with captions (cursor put there, WM_MOUSEMOVE posted, the queue pumped
//                 until painted: each move makes one hot and the last one idle), against a row of
//                 20 BUTTON controls of the same sizes and captions hovered the same way;
//   button_paint  the 20 themed buttons repainted completely 200 times (RedrawWindow with
//                 RDW_UPDATENOW), against the 20 BUTTONs;
//   docked_frame  a themed tool window docked in a dock, its frame redrawn 1 000 times
//                 (RedrawWindow with RDW_FRAME, RDW_INVALIDATE and RDW_UPDATENOW), against a
//                 system window of the same size with a thick frame on the same form, redrawn so;
//   float_move    a floating themed tool window (caption, close button, snapping on) moved 500
//                 times by one pixel with SetWindowPos, its frame painted after each move, against
//                 a system tool window (WS_POPUP, WS_CAPTION, WS_SYSMENU, WS_EX_TOOLWINDOW) of the
//                 same size moved and painted so;
//   error_dialog_open     the error dialog shown expanded with a three-message error 20 times,
//                 each from ShowModal to the loop's first pass with everything painted, against a
//                 plain form of the system's STATIC, BUTTON, EDIT and multi-line EDIT controls with
//                 the same texts and places, shown the same way;
//   error_dialog_colours  100 WM_SYSCOLORCHANGE to the theme manager with the expanded dialog
//                 shown, each until repainted, against WM_SYSCOLORCHANGE to the system-controls
//                 form and each of its controls and their repaint.
// Each row prints both times (medians of five rounds taken by turns), their ratio, and the GDI
// object count before and after.
//
//   theme_bench
#include "framework/Forms.h"
#include "oracle/OciLibErrorDlg.h"
#include "oracle/OciLibWrapper.h"
#include "ui/theme/Thm.h"
#include "ui/theme/ThmDkPanels.h"
#include "ui/theme/ThmStartup.h"
#include "ui/theme/ThmThemes.h"
#include "ui/theme/ThmUtils.h"
#include "ui/toolbar/TbrDock.h"

#include "BenchClock.h"
#include "WindowHarness.h"

#include <windows.h>
#include <uxtheme.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

struct Row
{
    const char* Name;
    double Ours, Peer;
    int GdiBefore, GdiAfter;
};

// Ours and the peer by turns, five rounds each on a shared machine; the medians.
constexpr int kRounds = 5;
void TimeBoth(Row& R, const std::function<void()>& Ours, const std::function<void()>& Peer)
{
    std::vector<double> ours, peer;
    for (int i = 0; i < kRounds; ++i)
        for (auto [fn, times] : {std::pair{&Ours, &ours}, std::pair{&Peer, &peer}}) {
            const double start = Seconds();
            (*fn)();
            times->push_back(Seconds() - start);
        }
    std::sort(ours.begin(), ours.end());
    std::sort(peer.begin(), peer.end());
    R.Ours = ours[kRounds / 2];
    R.Peer = peer[kRounds / 2];
}

// Rectangles across a 400 x 240 bitmap and four colour pairs, as a theme paints captions.
constexpr int kFills = 10000;
RECT FillRect(int I)
{
    const int x = (I * 37) % 200, y = (I * 13) % 216;
    return RECT{x, y, x + 200, y + 24};
}
const TColor kPairs[4][2] = {{0xF0D0B0, 0x905030}, {0xFFFFFF, 0xC0C0C0}, {0x3060C0, 0x102040}, {0x80FF80, 0x008000}};

Row Gradient(const char* Name, TGradientRoad Road)
{
    TBitmap target(400, 240);
    HDC dc = target.Canvas()->Handle();
    Row row{Name, 0, 0, harness::GdiObjectCount(), 0};
    TimeBoth(row, [&] {
        SetGradientRoad(Road);
        for (int i = 0; i < kFills; ++i)
            GradientFillRect(dc, FillRect(i), kPairs[i % 4][0], kPairs[i % 4][1], i % 2);
        SetGradientRoad(TGradientRoad::System);
    }, [&] {
        for (int i = 0; i < kFills; ++i) {
            const RECT r = FillRect(i);
            const TColor a = kPairs[i % 4][0], b = kPairs[i % 4][1];
            TRIVERTEX v[2] = {{r.left, r.top, static_cast<COLOR16>((a & 0xFF) << 8), static_cast<COLOR16>(a & 0xFF00),
                               static_cast<COLOR16>((a >> 8) & 0xFF00), 0},
                              {r.right, r.bottom, static_cast<COLOR16>((b & 0xFF) << 8),
                               static_cast<COLOR16>(b & 0xFF00), static_cast<COLOR16>((b >> 8) & 0xFF00), 0}};
            GRADIENT_RECT g{0, 1};
            GradientFill(dc, v, 2, &g, 1, i % 2 ? GRADIENT_FILL_RECT_V : GRADIENT_FILL_RECT_H);
        }
    });
    row.GdiAfter = harness::GdiObjectCount();
    return row;
}

class Listener : public TThemeListener
{
public:
    void Dispatch(TMessage& Message) override { Heard += Message.Msg == WM_THEMENOTIFY; }
    int Heard = 0;
};

constexpr int kSwitches = 200;

Row ThemeSwitch()
{
    Listener listeners[20];
    for (Listener& l : listeners)
        AddThemeListener(&l);
    Row row{"theme_switch", 0, 0, harness::GdiObjectCount(), 0};
    HWND wnd = ThemeManager->Handle();
    using TOpen = decltype(&::OpenThemeData);
    using TClose = decltype(&::CloseThemeData);
    TimeBoth(row, [&] {
        for (int i = 0; i < kSwitches; ++i)
            SendMessageA(wnd, WM_THEMECHANGED, 0, 0);
    }, [&] {
        for (int i = 0; i < kSwitches; ++i) {
            HMODULE lib = LoadLibraryA("uxtheme.dll");
            auto open = reinterpret_cast<TOpen>(reinterpret_cast<void*>(GetProcAddress(lib, "OpenThemeData")));
            auto close = reinterpret_cast<TClose>(reinterpret_cast<void*>(GetProcAddress(lib, "CloseThemeData")));
            HTHEME handles[vsClassCount];
            for (int c = 0; c < vsClassCount; ++c)
                handles[c] = open(wnd, VisualStyleClassNames[c]);
            for (HTHEME h : handles)
                if (h)
                    close(h);
            FreeLibrary(lib);
        }
    });
    row.GdiAfter = harness::GdiObjectCount();
    for (Listener& l : listeners) {
        if (l.Heard != 3 * kSwitches * kRounds)
            std::fprintf(stderr, "theme_bench: a listener heard %d notifications\n", l.Heard);
        RemoveThemeListener(&l);
    }
    return row;
}

constexpr int kPaints = 10000;

// The classic road where the system has visual styles: the manager's switch off, and the
// change its window hears.
void TakeRoad(bool Classic)
{
    ThemeManager->SetVisualStylesSwitch(!Classic);
    SendMessageA(ThemeManager->Handle(), WM_THEMECHANGED, 0, 0);
}

// A hidden top-level window holding the peer control.
struct PeerWindow
{
    PeerWindow(const char* Class, const char* Text, DWORD Style, DWORD ExStyle, int Width, int Height)
    {
        Parent = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, Width + 20, Height + 20, nullptr, nullptr, nullptr,
                                 nullptr);
        Control = CreateWindowExA(ExStyle, Class, Text, WS_CHILD | WS_VISIBLE | Style, 0, 0, Width, Height, Parent,
                                  nullptr, nullptr, nullptr);
    }
    ~PeerWindow() { DestroyWindow(Parent); }
    HWND Parent = nullptr, Control = nullptr;
};

Row ButtonFace(const char* Name, bool Classic)
{
    TakeRoad(Classic);
    TBitmap target(75, 23);
    TCanvas* canvas = target.Canvas();
    HDC dc = canvas->Handle();
    PeerWindow peer("BUTTON", "OK", BS_PUSHBUTTON, 0, 75, 23);
    TThmTheme* theme = Nexus->ActiveTheme();
    const RECT r{0, 0, 75, 23};
    TThemeItemInfo item{};
    item.ViewKind = vkToolbar;
    item.Options = ioToolbarStyle | ioWindowActive;
    item.Enabled = 1;
    auto ours = [&](int Count) {
        for (int i = 0; i < Count; ++i) {
            item.Hover = i % 2 ? hvHot : hvNone;
            canvas->Brush()->SetColor(theme->ViewColorOf(item.ViewKind));
            canvas->FillRect(r);
            theme->PaintButtonFace(canvas, r, item);
            canvas->Font()->SetColor(clNone);
            theme->PaintItemCaption(canvas, r, item, "OK", DT_SINGLELINE | DT_CENTER | DT_VCENTER, false);
        }
    };
    auto peers = [&](int Count) {
        for (int i = 0; i < Count; ++i)
            SendMessageA(peer.Control, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT | PRF_ERASEBKGND);
    };
    // Once each first: the canvas's tools and the control's own objects are made then.
    ours(2);
    peers(1);
    Row row{Name, 0, 0, harness::GdiObjectCount(), 0};
    TimeBoth(row, [&] { ours(kPaints); }, [&] { peers(kPaints); });
    row.GdiAfter = harness::GdiObjectCount();
    TakeRoad(false);
    return row;
}

// Wine's DefWindowProc paints no frame for WM_PRINT with PRF_NONCLIENT: that peer draws nothing.
// What a client edge and an empty field amount to, drawn by the system directly, is the second
// peer: DrawEdge(EDGE_SUNKEN) and the window colour inside.
int PeerPixels(HWND Control, TBitmap& Target)
{
    FillRectColor(Target.Canvas()->Handle(), RECT{0, 0, Target.Width(), Target.Height()}, 0x336699);
    SendMessageA(Control, WM_PRINT, reinterpret_cast<WPARAM>(Target.Canvas()->Handle()), PRF_NONCLIENT);
    int n = 0;
    for (int y = 0; y < Target.Height(); ++y)
        for (int x = 0; x < Target.Width(); ++x)
            n += Target.Pixel(x, y) != 0x336699;
    return n;
}

// DrawEditFrame of a 200 x 21 field against a peer painting the same field once per call.
Row EditFrameAgainst(const char* Name, bool Classic, const std::function<void(HDC DC)>& PeerPaint,
                     const std::function<void(TBitmap& Target)>& Report = nullptr)
{
    TakeRoad(Classic);
    TBitmap target(200, 21);
    TCanvas* canvas = target.Canvas();
    HDC dc = canvas->Handle();
    TThmTheme* theme = Nexus->ActiveTheme();
    const RECT r{0, 0, 200, 21};
    TThemeItemInfo item{};
    item.ViewKind = 0x1201;
    item.Options = ioToolbarStyle | ioWindowActive;
    item.Enabled = 1;
    const TThemeEditInfo info{};
    auto ours = [&](int Count) {
        for (int i = 0; i < Count; ++i)
            theme->DrawEditFrame(canvas, r, item, info);
    };
    auto peers = [&](int Count) {
        for (int i = 0; i < Count; ++i)
            PeerPaint(dc);
    };
    ours(1);
    peers(1);
    if (Report)
        Report(target);
    Row row{Name, 0, 0, harness::GdiObjectCount(), 0};
    TimeBoth(row, [&] { ours(kPaints); }, [&] { peers(kPaints); });
    row.GdiAfter = harness::GdiObjectCount();
    TakeRoad(false);
    return row;
}

// The same frame drawn by the system directly: a sunken edge and the window-coloured field.
Row EditFrameByEdge(const char* Name, bool Classic)
{
    return EditFrameAgainst(Name, Classic, [](HDC DC) {
        RECT e{0, 0, 200, 21};
        DrawEdge(DC, &e, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
        FillRect(DC, &e, GetSysColorBrush(COLOR_WINDOW));
    });
}

// A Wine EDIT with a client edge printing its frame (WM_PRINT, PRF_NONCLIENT).
Row EditFrame(const char* Name, bool Classic)
{
    PeerWindow peer("EDIT", "", ES_AUTOHSCROLL, WS_EX_CLIENTEDGE, 200, 21);
    auto print = [&](HDC DC) { SendMessageA(peer.Control, WM_PRINT, reinterpret_cast<WPARAM>(DC), PRF_NONCLIENT); };
    auto report = [&](TBitmap& Target) {
        if (!Classic)
            std::printf("edit_frame: the EDIT's WM_PRINT (PRF_NONCLIENT) painted %d pixels of %d\n",
                        PeerPixels(peer.Control, Target), 200 * 21);
    };
    return EditFrameAgainst(Name, Classic, print, report);
}

// A shown form with a row of 20 flat themed buttons and, below it, a row of 20 BUTTONs of the
// same sizes and captions.
constexpr int kRowButtons = 20;
struct ButtonRows
{
    ButtonRows()
    {
        Form = CreateForm<TForm>(Application);
        Form->SetBounds(0, 0, 1270, 140);
        Form->Show();
        harness::Settle(Form->Handle());
        for (int i = 0; i < kRowButtons; ++i) {
            const std::string caption = "Button " + std::to_string(i + 1);
            auto* b = new TThmButton(Form);
            b->SetParent(Form);
            b->SetButtonStyle(bsFlat);
            b->SetCaption(caption);
            b->SetAutoSize(false);
            b->SetBounds(10 + 62 * i, 10, 60, 24);
            Ours.push_back(b->Handle());
            Peers.push_back(CreateWindowExA(0, "BUTTON", caption.c_str(), WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON,
                                            10 + 62 * i, 50, 60, 24, Form->Handle(), nullptr, nullptr, nullptr));
        }
        harness::Pump();
    }
    ~ButtonRows() { delete Form; }
    TForm* Form = nullptr;
    std::vector<HWND> Ours, Peers;
};

void ParkCursor()
{
    SetCursorPos(1200, 900);
    harness::Pump();
}

// Back and forth across the row: the cursor onto the next button's middle, the move posted to it,
// the queue pumped (the paints included).
void HoverAcross(const std::vector<HWND>& Buttons, int Moves)
{
    const int period = 2 * (kRowButtons - 1);
    for (int m = 0; m < Moves; ++m) {
        const int k = m % period;
        HWND wnd = Buttons[k < kRowButtons ? k : period - k];
        RECT r;
        GetClientRect(wnd, &r);
        POINT at{r.right / 2, r.bottom / 2};
        POINT screen = at;
        ClientToScreen(wnd, &screen);
        SetCursorPos(screen.x, screen.y);
        PostMessageA(wnd, WM_MOUSEMOVE, 0, MAKELPARAM(at.x, at.y));
        harness::Pump();
    }
}

Row ButtonHover(ButtonRows& Rows)
{
    ParkCursor();
    Row row{"button_hover", 0, 0, harness::GdiObjectCount(), 0};
    TimeBoth(row, [&] { HoverAcross(Rows.Ours, 500); }, [&] { HoverAcross(Rows.Peers, 500); });
    ParkCursor();
    row.GdiAfter = harness::GdiObjectCount();
    return row;
}

Row ButtonPaint(ButtonRows& Rows)
{
    auto repaint = [](const std::vector<HWND>& Buttons) {
        for (int i = 0; i < 200; ++i)
            for (HWND wnd : Buttons)
                RedrawWindow(wnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    };
    Row row{"button_paint", 0, 0, harness::GdiObjectCount(), 0};
    TimeBoth(row, [&] { repaint(Rows.Ours); }, [&] { repaint(Rows.Peers); });
    row.GdiAfter = harness::GdiObjectCount();
    return row;
}

// A shown form with a top dock: the tool windows' rows build on it.
struct ToolForm
{
    ToolForm()
    {
        Form = std::make_unique<TForm>(nullptr);
        Form->SetBounds(40, 40, 500, 300);
        Dock = new TTbrDock(Form.get());
        Dock->SetParent(Form.get());
        Tool = new TThmToolWindow(Form.get());
        Tool->SetText("Tools");
        Tool->SetParent(Dock);
        Tool->SetClientAreaSize(120, 40);
        Form->Show();
        harness::Settle(Form->Handle());
    }
    std::unique_ptr<TForm> Form;
    TTbrDock* Dock;
    TThmToolWindow* Tool;
};

constexpr int kFrames = 1000;
constexpr UINT kFrameRedraw = RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW;

Row DockedFrame()
{
    ToolForm f;
    RECT bounds;
    GetWindowRect(f.Tool->Handle(), &bounds);
    const int w = bounds.right - bounds.left, h = bounds.bottom - bounds.top;
    HWND peer = CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE | WS_THICKFRAME, 20, 150, w, h,
                                f.Form->Handle(), nullptr, nullptr, nullptr);
    harness::Pump();
    auto redraw = [](HWND Wnd) {
        for (int i = 0; i < kFrames; ++i)
            RedrawWindow(Wnd, nullptr, nullptr, kFrameRedraw);
    };
    Row row{"docked_frame", 0, 0, harness::GdiObjectCount(), 0};
    TimeBoth(row, [&] { redraw(f.Tool->Handle()); }, [&] { redraw(peer); });
    row.GdiAfter = harness::GdiObjectCount();
    DestroyWindow(peer);
    return row;
}

Row FloatMove()
{
    ToolForm f;
    f.Tool->SetSnapDistance(12);
    f.Tool->SetFloatingPosition({100, 400});
    f.Tool->SetFloatingState(true);
    HWND ours = f.Tool->FloatingForm()->Handle();
    harness::Settle(ours);
    RECT bounds;
    GetWindowRect(ours, &bounds);
    const int w = bounds.right - bounds.left, h = bounds.bottom - bounds.top;
    HWND peer = CreateWindowExA(WS_EX_TOOLWINDOW, "STATIC", "Tools", WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE,
                                100, 600, w, h, f.Form->Handle(), nullptr, nullptr, nullptr);
    harness::Settle(peer);
    // By one pixel right, then back by turns, so both stay where they started.
    auto moves = [](HWND Wnd) {
        RECT r;
        GetWindowRect(Wnd, &r);
        for (int i = 0; i < 500; ++i) {
            const int x = r.left + (i % 2 ? 0 : 1);
            SetWindowPos(Wnd, nullptr, x, r.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
            RedrawWindow(Wnd, nullptr, nullptr, kFrameRedraw);
        }
    };
    Row row{"float_move", 0, 0, harness::GdiObjectCount(), 0};
    TimeBoth(row, [&] { moves(ours); }, [&] { moves(peer); });
    row.GdiAfter = harness::GdiObjectCount();
    DestroyWindow(peer);
    return row;
}

// ---- The error dialog against a dialog of the system's own controls ----------------------------

// The same texts and places as the error dialog, expanded, in a plain framework form: STATIC
// labels, BUTTONs, read-only EDITs and a read-only multi-line EDIT.
struct SystemErrorForm
{
    SystemErrorForm()
    {
        Form = std::make_unique<TForm>(nullptr);
        Form->SetCaption("OracleErrorMessage");
        Form->SetBorderStyle(bsDialog);
        Form->SetPosition(poScreenCenter);
        Form->SetClientWidth(438);
        Form->SetClientHeight(254);
        Form->HandleNeeded();
        struct Place
        {
            const char* Class;
            const char* Text;
            DWORD Style;
            DWORD ExStyle;
            int X, Y, W, H;
        } const places[] = {
            {"STATIC", "", SS_ICON, 0, 4, 8, 31, 31},
            {"STATIC", "ORA-01400: cannot insert NULL", 0, 0, 38, 8, 398, 13},
            {"BUTTON", "<< 詳細", BS_PUSHBUTTON, 0, 272, 120, 75, 24},
            {"BUTTON", "OK", BS_PUSHBUTTON, 0, 355, 120, 75, 24},
            {"STATIC", "Server Error:", 0, 0, 8, 156, 70, 13},
            {"EDIT", "01400", ES_READONLY | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE, 84, 153, 56, 21},
            {"STATIC", "Server Object:", 0, 0, 152, 156, 80, 13},
            {"EDIT", "SCOTT.T_PK", ES_READONLY | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE, 238, 153, 192, 21},
            {"EDIT", "ORA-01400: cannot insert NULL", ES_READONLY | ES_MULTILINE, WS_EX_CLIENTEDGE, 8, 178, 422, 44},
            {"BUTTON", "Back", BS_PUSHBUTTON | WS_DISABLED, 0, 8, 226, 75, 24},
            {"BUTTON", "Next", BS_PUSHBUTTON, 0, 87, 226, 75, 24},
        };
        for (const Place& p : places) {
            HWND wnd = CreateWindowExA(p.ExStyle, p.Class, p.Text, WS_CHILD | WS_VISIBLE | p.Style, p.X, p.Y, p.W, p.H,
                                       Form->Handle(), nullptr, nullptr, nullptr);
            if (p.Style & SS_ICON && std::string(p.Class) == "STATIC")
                SendMessageA(wnd, STM_SETICON, reinterpret_cast<WPARAM>(LoadIconA(nullptr, MAKEINTRESOURCEA(32513))), 0);
            Controls.push_back(wnd);
        }
    }
    std::unique_ptr<TForm> Form;
    std::vector<HWND> Controls;
};

EOCINativeError ThreeMessageError()
{
    EOCINativeError error("ORA-00001: unique constraint (SCOTT.T_PK) violated");
    error.AddError("ORA-00001: unique constraint (SCOTT.T_PK) violated", 1, 0);
    error.AddError("ORA-01400: cannot insert NULL into (\"SCOTT\".\"T\".\"N\")", 1400, 0);
    error.AddError("ORA-02291: integrity constraint (SCOTT.T_FK) violated - parent key not found", 2291, 0);
    return error;
}

// Shows a dialog modally by Show and runs Action inside its loop once everything is painted
// (the queue drained, paints included), then ends the loop.
void InsideModal(TForm* Form, const std::function<void()>& Show, const std::function<void()>& Action)
{
    harness::LoopAction act([&] {
        harness::Pump();
        Action();
        Form->SetModalResult(mrOk);
    });
    act.Post();
    Show();
}

// Ours and the peer by turns, five rounds, each round one modal showing that Time measures.
Row ModalRow(const char* Name, TOciLibErrorFrm* Ours, SystemErrorForm& Peer,
             const std::function<double(TForm* Form)>& Time)
{
    const EOCINativeError error = ThreeMessageError();
    Row row{Name, 0, 0, harness::GdiObjectCount(), 0};
    std::vector<double> ours, peer;
    for (int i = 0; i < kRounds; ++i) {
        double t = 0;
        InsideModal(Ours, [&] { Ours->ShowError(error); }, [&] { t = Time(Ours); });
        ours.push_back(t);
        InsideModal(Peer.Form.get(), [&] { Peer.Form->ShowModal(); }, [&] { t = Time(Peer.Form.get()); });
        peer.push_back(t);
    }
    std::sort(ours.begin(), ours.end());
    std::sort(peer.begin(), peer.end());
    row.Ours = ours[kRounds / 2];
    row.Peer = peer[kRounds / 2];
    row.GdiAfter = harness::GdiObjectCount();
    return row;
}

// 20 showings from ShowModal to the loop's first pass with everything painted.
Row ErrorDialogOpen(TOciLibErrorFrm* Ours, SystemErrorForm& Peer)
{
    const EOCINativeError error = ThreeMessageError();
    auto ours = [&] {
        for (int i = 0; i < 20; ++i)
            InsideModal(Ours, [&] { Ours->ShowError(error); }, [] {});
    };
    auto peer = [&] {
        for (int i = 0; i < 20; ++i)
            InsideModal(Peer.Form.get(), [&] { Peer.Form->ShowModal(); }, [] {});
    };
    Row row{"error_dialog_open", 0, 0, harness::GdiObjectCount(), 0};
    TimeBoth(row, ours, peer);
    row.GdiAfter = harness::GdiObjectCount();
    return row;
}

// 100 colour changes with the dialog shown, each until repainted: ours through the theme
// manager (codes 1 to 3, frames recalculated, controls redrawn), the peer by WM_SYSCOLORCHANGE
// to the form and each control and a repaint of all.
Row ErrorDialogColours(TOciLibErrorFrm* Ours, SystemErrorForm& Peer)
{
    return ModalRow("error_dialog_colours", Ours, Peer, [&](TForm* Form) {
        const double start = Seconds();
        for (int i = 0; i < 100; ++i) {
            if (Form == Ours) {
                SendMessageA(ThemeManager->Handle(), WM_SYSCOLORCHANGE, 0, 0);
            } else {
                SendMessageA(Form->Handle(), WM_SYSCOLORCHANGE, 0, 0);
                for (HWND wnd : Peer.Controls)
                    SendMessageA(wnd, WM_SYSCOLORCHANGE, 0, 0);
                RedrawWindow(Form->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
            }
            harness::Pump();
        }
        return Seconds() - start;
    });
}

std::vector<Row> ErrorDialogRows()
{
    InstallErrorDialog();
    TOciLibErrorFrm* ours = OciLibErrorFrm();
    ours->DetailsBtnClick(nullptr); // expanded
    SystemErrorForm peer;
    // One showing each first: windows made, fonts and caches warm.
    const EOCINativeError error = ThreeMessageError();
    InsideModal(ours, [&] { ours->ShowError(error); }, [] {});
    InsideModal(peer.Form.get(), [&] { peer.Form->ShowModal(); }, [] {});
    std::vector<Row> rows = {ErrorDialogOpen(ours, peer), ErrorDialogColours(ours, peer)};
    UninstallErrorDialog();
    return rows;
}


} // namespace

int main()
{
    Application->Initialize();
    StartThemedLayer();
    // One of each first: libraries loaded, caches warm.
    GradientFillRect(TBitmap(8, 8).Canvas()->Handle(), RECT{0, 0, 8, 8}, clWhite, clBlack, 0);
    SendMessageA(ThemeManager->Handle(), WM_THEMECHANGED, 0, 0);
    const Row rows[] = {Gradient("gradient", TGradientRoad::Ramp), Gradient("gradient_lines", TGradientRoad::RampLines),
                        ThemeSwitch(),
                        ButtonFace("button_face", false),
                        ButtonFace("button_face_cl", true),
                        EditFrame("edit_frame", false),
                        EditFrame("edit_frame_cl", true),
                        EditFrameByEdge("edit_edge", false),
                        EditFrameByEdge("edit_edge_cl", true),
                        DockedFrame(),
                        FloatMove()};
    std::vector<Row> buttonRows;
    {
        ButtonRows buttons;
        buttonRows = {ButtonHover(buttons), ButtonPaint(buttons)};
    }
    const std::vector<Row> dialogRows = ErrorDialogRows();
    std::printf("visual styles active: %s\n", ThemeEnvironment().VisualStylesActive ? "yes" : "no");
    std::printf("%-20s %10s %10s %8s %10s %9s\n", "row", "ours_ms", "peer_ms", "ratio", "gdi_before", "gdi_after");
    std::vector<Row> all(std::begin(rows), std::end(rows));
    all.insert(all.end(), buttonRows.begin(), buttonRows.end());
    all.insert(all.end(), dialogRows.begin(), dialogRows.end());
    for (const Row& r : all)
        std::printf("%-20s %10.1f %10.1f %8.2f %10d %9d\n", r.Name, r.Ours * 1000, r.Peer * 1000, r.Ours / r.Peer,
                    r.GdiBefore, r.GdiAfter);
    StopThemedLayer();
    return 0;
}
