// Times a popup menu of 100 items drawn four ways in one run: by the system (no painter), by
// an active TMenuPainter, by one with FlatMenu and Gradient, and the same menu made of wide
// items (TUniMenuItem, the captions widened, every fifth with a character outside code page
// 932) drawn by their owner without a painter. Each variant opens the menu 20
// times, timed from TrackPopupMenu to the menu loop's first WM_ENTERIDLE (the menu is shown and
// painted by then), and walks it with 30 Down moves, timed until a message posted after the
// keys is dispatched by the loop. Prints one row per variant with the GDI object count before
// and after.
//
//   menu_bench
#include "support/MenuPainter.h"
#include "support/UniSysUtils.h"
#include "ui/unicode/UniMenus.h"

#include "framework/Forms.h"
#include "framework/ImgList.h"
#include "framework/Menus.h"

#include "BenchClock.h"
#include "BenchMenu.h"
#include "WindowHarness.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int kItems = 100, kOpenings = 20, kDowns = 30;

class BenchForm : public TForm
{
public:
    explicit BenchForm(TComponent* AOwner) : TForm(AOwner)
    {
        Images = new TImageList(this);
        AddBenchMenuGlyphs(Images);
        Popup = new TPopupMenu(this);
        Popup->SetImages(Images);
        WidePopup = new TPopupMenu(this);
        WidePopup->SetOwnerDraw(true);
        std::vector<BenchMenuLine> lines = BenchMenuLines(kItems);
        for (int i = 0; i < kItems; ++i) {
            const BenchMenuLine& line = lines[i];
            auto* item = new TMenuItem(this);
            if (line.Separator) {
                item->SetCaption("-");
            } else {
                item->SetCaption(line.Caption);
                if (line.ShortCut)
                    item->SetShortCut(line.ShortCut);
                if (line.ImageIndex >= 0)
                    item->SetImageIndex(line.ImageIndex);
                item->SetChecked(line.Checked);
                item->SetRadioItem(line.Radio);
                item->SetEnabled(line.Enabled);
            }
            Popup->Items()->Add(item);
            WidePopup->Items()->Add(WideCopy(item, i));
        }
        Current = Popup;
    }
    // The item again as a wide item; every fifth caption gets a snowman (U+2603).
    TMenuItem* WideCopy(TMenuItem* Item, int Index)
    {
        auto* wide = new TUniMenuItem(this);
        std::wstring caption = UniAnsiToWide(Item->Caption());
        if (Index % 5 == 0 && caption != L"-")
            caption += L'\u2603';
        wide->SetCaption(caption);
        wide->SetShortCut(Item->ShortCut());
        wide->SetChecked(Item->Checked());
        wide->SetRadioItem(Item->RadioItem());
        wide->SetEnabled(Item->Enabled());
        return wide;
    }
    void WndProc(TMessage& Message) override
    {
        if (Message.Msg == WM_DRAWITEM)
            ++Draws;
        if (!IsDestroying() && Current && Current->DispatchMessage(Message))
            return;
        if (Message.Msg == WM_ENTERIDLE)
            RunFirstIdle(OnIdle);
        TForm::WndProc(Message);
    }
    // Runs the menu loop once; Idle runs at its first WM_ENTERIDLE and must end the menu (now
    // or later).
    void Track(std::function<void()> Idle)
    {
        OnIdle = std::move(Idle);
        TrackPopupMenu(Current->Handle(), TPM_LEFTALIGN | TPM_TOPALIGN, 0, 0, 0, Handle(), nullptr);
        OnIdle = nullptr;
        harness::Pump();
    }
    TImageList* Images;
    TPopupMenu* Popup;
    TPopupMenu* WidePopup;
    TPopupMenu* Current = nullptr;
    std::function<void()> OnIdle;
    int Draws = 0;
};

struct Result
{
    double Median = 0, Worst = 0, Downs = 0;
    int Drawn = 0, GdiBefore = 0, GdiAfter = 0;
};

Result Measure(BenchForm* Form)
{
    Result r;
    Form->Track([] { EndMenu(); }); // first opening: caches, fonts
    r.GdiBefore = harness::GdiObjectCount();
    Form->Draws = 0;
    std::vector<double> times;
    for (int i = 0; i < kOpenings; ++i) {
        double start = Seconds();
        double shown = 0;
        Form->Track([&] {
            shown = Seconds();
            EndMenu();
        });
        times.push_back(shown - start);
    }
    std::sort(times.begin(), times.end());
    r.Median = (times[kOpenings / 2 - 1] + times[kOpenings / 2]) / 2;
    r.Worst = times.back();
    double keysPosted = 0, walked = 0;
    harness::LoopAction done([&] {
        walked = Seconds();
        EndMenu();
    });
    Form->Track([&] {
        keysPosted = Seconds();
        for (int i = 0; i < kDowns; ++i)
            harness::PressMenuKey(VK_DOWN);
        done.Post(); // dispatched by the loop after the keys before it
    });
    r.Downs = walked - keysPosted;
    r.Drawn = Form->Draws;
    r.GdiAfter = harness::GdiObjectCount();
    return r;
}

} // namespace

int main()
{
    Application->Initialize();
    auto* form = CreateForm<BenchForm>(Application);
    form->SetBounds(600, 0, 300, 200);
    form->Show();
    harness::Settle(form->Handle());
    SetForegroundWindow(form->Handle());

    const char* names[] = {"system", "painter", "painter flat+gradient", "wide items"};
    Result results[4];
    results[0] = Measure(form);
    auto* painter = new TMenuPainter(form);
    painter->SetActive(true);
    painter->Loaded();
    results[1] = Measure(form);
    painter->SetFlatMenu(true);
    painter->SetGradient(true);
    results[2] = Measure(form);
    painter->SetActive(false);
    delete painter;
    form->WidePopup->SetOwnerDraw(true); // as before the painter came
    form->Current = form->WidePopup;
    results[3] = Measure(form);

    std::printf("%-22s %9s %9s %8s %9s %9s %7s %10s %9s\n", "variant", "open_ms", "worst_ms", "ratio", "down30_ms",
                "ratio", "drawn", "gdi_before", "gdi_after");
    for (int i = 0; i < 4; ++i) {
        const Result& r = results[i];
        std::printf("%-22s %9.1f %9.1f %8.2f %9.1f %9.2f %7d %10d %9d\n", names[i], r.Median * 1000, r.Worst * 1000,
                    r.Median / results[0].Median, r.Downs * 1000, r.Downs / results[0].Downs, r.Drawn, r.GdiBefore,
                    r.GdiAfter);
    }
    delete form;
    return 0;
}
