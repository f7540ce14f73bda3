// Times the opening of a popup menu of 100 items two ways in one run: the system's own menu
// (a TPopupMenu without painter), timed from TrackPopupMenu to the menu loop's first
// WM_ENTERIDLE as menu_bench does, and the toolbar library's popup of an item tree with the same
// lines, timed from OpenPopup (at a point, animation off) to the popup's first complete paint
// (no update region left). Each is opened 20 times; prints the median and the worst, the ratio
// of the medians, and the GDI object count before and after.
//
// Then the walk through the menu loop: the same 100 items under the title "ファイル(&F)" of a
// menu bar, opened from the keyboard (the loop entered as Alt does, the mnemonic, Down) and
// walked by 30 Down moves, timed from the keys' posting until a message posted after them is
// dispatched by the loop, and until the menu is repainted as well (the system's menu draws each
// move at once, ours paints once the queue is empty); then closed. The system's own menu bar (a
// TMainMenu, opened by SC_KEYMENU with the mnemonic) against the toolbar library's menu bar
// (a toolbar view, through EnterModalLoop). Median of 9 walks each, and the GDI object count
// before and after.
//
//   toolmenu_bench
#include "ui/toolbar/TbrItem.h"
#include "ui/toolbar/ToolbarStartup.h"

#include "framework/Forms.h"

#include "BenchClock.h"
#include "BenchMenu.h"
#include "WindowHarness.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <tuple>
#include <vector>

namespace {

constexpr int kItems = 100, kOpenings = 20, kDowns = 30, kWalks = 9;

// A line's shortcut, image, check marks and state, on a system or a toolbar item.
template <class TItem> void SetLineProperties(TItem* Item, const BenchMenuLine& Line)
{
    Item->SetShortCut(Line.ShortCut);
    Item->SetImageIndex(Line.ImageIndex);
    Item->SetChecked(Line.Checked);
    Item->SetRadioItem(Line.Radio);
    Item->SetEnabled(Line.Enabled);
}

// The lines as system menu items under Parent.
void AddSystemLines(TComponent* Owner, TMenuItem* Parent)
{
    for (const BenchMenuLine& line : BenchMenuLines(kItems)) {
        auto* item = new TMenuItem(Owner);
        item->SetCaption(line.Separator ? "-" : line.Caption);
        if (!line.Separator)
            SetLineProperties(item, line);
        Parent->Add(item);
    }
}

// The lines as toolbar items under Parent.
void AddToolbarLines(TTbrCustomItem* Parent)
{
    for (const BenchMenuLine& line : BenchMenuLines(kItems)) {
        auto* item = new TTbrCustomItem(nullptr);
        if (line.Separator)
            item->SetItemStyle(isSeparator);
        else {
            item->SetCaption(line.Caption);
            SetLineProperties(item, line);
        }
        Parent->Add(item);
    }
}

// The system's menus of the lines: a popup menu, and a menu bar with the same lines under one
// title (attached for the walk).
class SystemMenuForm : public TForm
{
public:
    explicit SystemMenuForm(TComponent* AOwner) : TForm(AOwner)
    {
        auto* images = new TImageList(this);
        AddBenchMenuGlyphs(images);
        Popup = new TPopupMenu(this);
        Popup->SetImages(images);
        AddSystemLines(this, Popup->Items());
        Bar = new TMainMenu(this);
        Bar->SetImages(images);
        auto* title = new TMenuItem(this);
        title->SetCaption("ファイル(&F)");
        AddSystemLines(this, title);
        Bar->Items()->Add(title);
    }
    void WndProc(TMessage& Message) override
    {
        if (!IsDestroying() && Bar->Window() && Bar->DispatchMessage(Message))
            return;
        if (Message.Msg == WM_ENTERIDLE) {
            if (OnIdle)
                RunFirstIdle(OnIdle);
            else if (Shown == 0) {
                Shown = Seconds();
                EndMenu();
            }
        }
        TForm::WndProc(Message);
    }
    // Seconds from TrackPopupMenu to the loop's first idle.
    double Open()
    {
        Shown = 0;
        double start = Seconds();
        TrackPopupMenu(Popup->Handle(), TPM_LEFTALIGN | TPM_TOPALIGN, 0, 0, 0, Handle(), nullptr);
        harness::Pump();
        return Shown - start;
    }
    TPopupMenu* Popup;
    TMainMenu* Bar;
    double Shown = 0;
    // Run at the first idle of a menu-bar walk.
    std::function<void()> OnIdle;
};

// The toolbar library's menu bar: a toolbar view of one title over the same lines.
class ToolMenuBar : public TCustomControl
{
public:
    ToolMenuBar(TWinControl* Parent, TImageList* Images) : TCustomControl(nullptr)
    {
        SetBounds(0, 0, 300, 24);
        SetParent(Parent);
        Title = new TTbrCustomItem(nullptr);
        Title->SetCaption("ファイル(&F)");
        Title->SetItemStyle(DefaultItemStyle | isHasSubmenu);
        Title->SetSubMenuImages(Images);
        AddToolbarLines(Title);
        Root.Add(Title);
        View = new TTbrView(nullptr, nullptr, &Root, this, true, false);
        View->EnsurePositions();
    }
    ~ToolMenuBar() override { delete View; }
    TTbrCustomItem Root{nullptr};
    TTbrCustomItem* Title;
    TTbrView* View;

protected:
    void Paint() override { View->PaintViewers(Canvas()); }
};

// The seconds of each walk until the menu was repainted as well.
std::vector<double> GPainted;

double Median(std::vector<double> Times)
{
    std::sort(Times.begin(), Times.end());
    const size_t n = Times.size();
    return n ? (Times[(n - 1) / 2] + Times[n / 2]) / 2 : 0;
}

// Seconds for the 30 Down moves of one walk through the system's menu bar.
double SystemWalk(SystemMenuForm* Form)
{
    double posted = 0, walked = 0;
    harness::LoopAction done([&] {
        walked = Seconds();
        if (HWND menu = harness::PopupMenuWindow())
            UpdateWindow(menu);
        GPainted.push_back(Seconds() - posted);
        EndMenu();
    });
    Form->OnIdle = [&] {
        if (HWND menu = harness::PopupMenuWindow())
            UpdateWindow(menu);
        posted = Seconds();
        for (int i = 0; i < kDowns; ++i)
            harness::PressMenuKey(VK_DOWN);
        done.Post(); // dispatched by the loop after the keys before it
    };
    SendMessageA(Form->Handle(), WM_SYSCOMMAND, SC_KEYMENU, 'f');
    Form->OnIdle = nullptr;
    harness::Pump();
    return walked - posted;
}

// The same through EnterModalLoop.
double ToolbarWalk(ToolMenuBar* Bar)
{
    HWND wnd = Bar->Handle();
    double posted = 0, walked = 0;
    auto paintPopup = [&] {
        if (TTbrPopupWindow* popup = Bar->View->OpenViewerWindow())
            UpdateWindow(popup->Handle());
    };
    harness::LoopAction done([&] {
        walked = Seconds();
        paintPopup();
        GPainted.push_back(Seconds() - posted);
        for (int i = 0; i < 2; ++i)
            PostMessageA(wnd, WM_KEYDOWN, VK_ESCAPE, 1);
    });
    harness::LoopAction walk([&] {
        paintPopup();
        posted = Seconds();
        for (int i = 0; i < kDowns; ++i)
            harness::PressMenuKey(VK_DOWN);
        done.Post();
    });
    harness::LoopAction open([&] {
        PostMessageA(wnd, WM_CHAR, 'f', 1);
        PostMessageA(wnd, WM_KEYDOWN, VK_DOWN, 1);
        walk.Post();
    });
    Bar->View->SelectViewer(Bar->View->Find(Bar->Title)); // as Alt does
    open.Post();
    Bar->View->EnterModalLoop(0);
    harness::Pump();
    return walked - posted;
}

struct Result
{
    double Median = 0, Worst = 0;
    int GdiBefore = 0, GdiAfter = 0;
};

// Runs Step Count times after a first run (caches, fonts).
Result Measure(const std::function<double()>& Step, int Count)
{
    Result r;
    Step();
    r.GdiBefore = harness::GdiObjectCount();
    std::vector<double> times;
    for (int i = 0; i < Count; ++i)
        times.push_back(Step());
    r.Median = Median(times);
    r.Worst = *std::max_element(times.begin(), times.end());
    harness::Pump();
    r.GdiAfter = harness::GdiObjectCount();
    return r;
}

} // namespace

int main()
{
    harness::UseJapaneseMenuFont();
    StartToolbarLibrary();
    BOOL off = FALSE;
    SystemParametersInfoA(SPI_SETMENUANIMATION, 0, reinterpret_cast<void*>(static_cast<intptr_t>(off)), 0);
    Application->Initialize();
    auto* form = CreateForm<SystemMenuForm>(Application);
    form->SetBounds(600, 0, 300, 200);
    form->Show();
    harness::Settle(form->Handle());
    SetForegroundWindow(form->Handle());

    TImageList images(nullptr);
    AddBenchMenuGlyphs(&images);
    TTbrCustomItem root(nullptr);
    root.SetSubMenuImages(&images);
    AddToolbarLines(&root);

    Result system = Measure([&] { return form->Open(); }, kOpenings);
    Result ours = Measure([&] {
        double start = Seconds();
        std::unique_ptr<TTbrPopupWindow> popup(root.OpenPopup(nullptr, nullptr, tbpaLeft, POINT{0, 0}, false, false, false));
        HWND wnd = popup->Handle();
        UpdateWindow(wnd);
        double painted = Seconds();
        RECT update;
        if (GetUpdateRect(wnd, &update, FALSE))
            std::fprintf(stderr, "toolmenu_bench: the popup still has an update region\n");
        popup.reset();
        harness::Pump();
        return painted - start;
    }, kOpenings);

    std::printf("%-8s %9s %9s %8s %10s %9s\n", "variant", "open_ms", "worst_ms", "ratio", "gdi_before", "gdi_after");
    for (auto [name, r] : {std::pair<const char*, Result>{"system", system}, {"ours", ours}})
        std::printf("%-8s %9.1f %9.1f %8.2f %10d %9d\n", name, r.Median * 1000, r.Worst * 1000, r.Median / system.Median,
                    r.GdiBefore, r.GdiAfter);

    form->Bar->SetWindow(form->Handle());
    harness::Settle(form->Handle());
    SetActiveWindow(form->Handle());
    auto* toolBar = new ToolMenuBar(form, &images);
    harness::Pump();
    // The first walk of each is not counted.
    Result systemWalk = Measure([&] { return SystemWalk(form); }, kWalks);
    const double systemPainted = Median({GPainted.begin() + 1, GPainted.end()});
    GPainted.clear();
    Result ourWalk = Measure([&] { return ToolbarWalk(toolBar); }, kWalks);
    const double ourPainted = Median({GPainted.begin() + 1, GPainted.end()});
    std::printf("\n%-8s %9s %8s %10s %8s %10s %9s\n", "walk", "down30_ms", "ratio", "painted_ms", "ratio", "gdi_before",
                "gdi_after");
    for (auto [name, r, painted] : {std::tuple<const char*, Result, double>{"system", systemWalk, systemPainted},
                                    {"ours", ourWalk, ourPainted}})
        std::printf("%-8s %9.1f %8.2f %10.1f %8.2f %10d %9d\n", name, r.Median * 1000, r.Median / systemWalk.Median,
                    painted * 1000, painted / systemPainted, r.GdiBefore, r.GdiAfter);
    delete toolBar;
    delete form;
    StopToolbarLibrary();
    return 0;
}
