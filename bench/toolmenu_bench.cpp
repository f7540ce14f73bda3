// Times the opening of a popup menu of 100 items two ways in one run: the system's own menu
// (a TPopupMenu without painter), timed from TrackPopupMenu to the menu loop's first
// WM_ENTERIDLE as menu_bench does, and the toolbar library's popup of an item tree with the same
// lines, timed from OpenPopup (at a point, animation off) to the popup's first complete paint
// (no update region left). Each is opened 20 times; prints the median and the worst, the ratio
// of the medians, and the GDI object count before and after.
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
#include <vector>

namespace {

constexpr int kItems = 100, kOpenings = 20;

class SystemMenuForm : public TForm
{
public:
    explicit SystemMenuForm(TComponent* AOwner) : TForm(AOwner)
    {
        auto* images = new TImageList(this);
        AddBenchMenuGlyphs(images);
        Popup = new TPopupMenu(this);
        Popup->SetImages(images);
        for (const BenchMenuLine& line : BenchMenuLines(kItems)) {
            auto* item = new TMenuItem(this);
            item->SetCaption(line.Separator ? "-" : line.Caption);
            if (!line.Separator) {
                item->SetShortCut(line.ShortCut);
                item->SetImageIndex(line.ImageIndex);
                item->SetChecked(line.Checked);
                item->SetRadioItem(line.Radio);
                item->SetEnabled(line.Enabled);
            }
            Popup->Items()->Add(item);
        }
    }
    void WndProc(TMessage& Message) override
    {
        if (Message.Msg == WM_ENTERIDLE && Shown == 0) {
            Shown = Seconds();
            EndMenu();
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
    double Shown = 0;
};

struct Result
{
    double Median = 0, Worst = 0;
    int GdiBefore = 0, GdiAfter = 0;
};

Result Measure(const std::function<double()>& Open)
{
    Result r;
    Open(); // first opening: caches, fonts
    r.GdiBefore = harness::GdiObjectCount();
    std::vector<double> times;
    for (int i = 0; i < kOpenings; ++i)
        times.push_back(Open());
    std::sort(times.begin(), times.end());
    r.Median = (times[kOpenings / 2 - 1] + times[kOpenings / 2]) / 2;
    r.Worst = times.back();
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
    for (const BenchMenuLine& line : BenchMenuLines(kItems)) {
        auto* item = new TTbrCustomItem(nullptr);
        if (line.Separator)
            item->SetItemStyle(isSeparator);
        else {
            item->SetCaption(line.Caption);
            item->SetShortCut(line.ShortCut);
            item->SetImageIndex(line.ImageIndex);
            item->SetChecked(line.Checked);
            item->SetRadioItem(line.Radio);
            item->SetEnabled(line.Enabled);
        }
        root.Add(item);
    }

    Result system = Measure([&] { return form->Open(); });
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
    });

    std::printf("%-8s %9s %9s %8s %10s %9s\n", "variant", "open_ms", "worst_ms", "ratio", "gdi_before", "gdi_after");
    for (auto [name, r] : {std::pair<const char*, Result>{"system", system}, {"ours", ours}})
        std::printf("%-8s %9.1f %9.1f %8.2f %10d %9d\n", name, r.Median * 1000, r.Worst * 1000, r.Median / system.Median,
                    r.GdiBefore, r.GdiAfter);
    delete form;
    StopToolbarLibrary();
    return 0;
}
