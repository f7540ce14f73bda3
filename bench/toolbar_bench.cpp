// Times a toolbar view of 40 buttons against Wine's own ToolbarWindow32 with the same buttons,
// in one run. The buttons: 16 x 16 glyphs, Shift-JIS captions, every fifth checked, every
// seventh disabled, two split buttons; both wrap at 1 000 pixels.
//   repaint   RedrawWindow(RDW_INVALIDATE | RDW_UPDATENOW) of the whole bar;
//   relayout  one caption grows (and shrinks back by turns): ours through the item's Caption,
//             which lays the view out and repaints it through one bitmap; the peer through
//             TB_SETBUTTONINFO with the new text, TB_AUTOSIZE and UpdateWindow.
// Each row prints the mean per operation (medians of five rounds of 200, ours and the peer by
// turns), their ratio, and the GDI object count before and after.
//
//   toolbar_bench
#include "ui/toolbar/TbrItem.h"
#include "ui/toolbar/ToolbarStartup.h"

#include "BenchClock.h"
#include "BenchRows.h"
#include "WindowHarness.h"

#include "framework/Forms.h"
#include "framework/Handles.h"

#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kButtons = 40;
constexpr int kWrap = 1000;
constexpr int kRounds = 5;
constexpr int kOps = 200;

const char* const kCaptions[] = {"新規", "開く", "保存", "印刷", "切り取り", "コピー", "貼り付け", "元に戻す",
                                 "検索", "置換", "表示", "ソース", "比較", "次へ", "前へ", "設定"};

std::string CaptionOf(int I)
{
    return kCaptions[I % 16];
}
bool CheckedAt(int I)
{
    return I % 5 == 2;
}
bool DisabledAt(int I)
{
    return I % 7 == 3;
}
bool SplitAt(int I)
{
    return I == 9 || I == 29;
}

// Glyph I: a square of its own colour with a dark frame.
std::vector<std::string> GlyphRows(int I)
{
    std::vector<std::string> rows(16, std::string(16, '.'));
    int inset = 2 + I % 3;
    for (int y = inset; y < 16 - inset; ++y)
        for (int x = inset; x < 16 - inset; ++x)
            rows[y][x] = (y == inset || y == 15 - inset || x == inset || x == 15 - inset) ? 'k' : 'c';
    return rows;
}
TColor GlyphColour(int I)
{
    static const TColor colours[] = {0x0000FF, 0x00C000, 0xFF0000, 0x00C0C0, 0xC000C0, 0xC0C000, 0x4080FF, 0x808080};
    return colours[I % 8];
}

// Our side: a control that shows a toolbar view and takes its size from it.
class TBenchToolbar : public TCustomControl
{
public:
    explicit TBenchToolbar(TComponent* Owner) : TCustomControl(Owner), Root(new TTbrCustomItem(nullptr))
    {
        SetColor(clBtnFace);
    }
    ~TBenchToolbar() override
    {
        delete View;
        delete Root;
    }
    void MakeView()
    {
        View = new TSizedView(this, Root);
        View->SetWrapOffset(kWrap);
    }
    TTbrCustomItem* Root;
    TTbrView* View = nullptr;

protected:
    void Paint() override { View->PaintViewers(Canvas()); }

private:
    class TSizedView : public TTbrView
    {
    public:
        TSizedView(TBenchToolbar* Bar, TTbrCustomItem* Root) : TTbrView(nullptr, nullptr, Root, Bar, true, false), FBar(Bar) {}
        void AutoSize(int W, int H) override { FBar->SetBounds(FBar->Left(), FBar->Top(), W, H); }

    private:
        TBenchToolbar* FBar;
    };
};

template <class F> double Mean(F Op)
{
    const double start = Seconds();
    for (int i = 0; i < kOps; ++i)
        Op(i);
    return (Seconds() - start) / kOps;
}

template <class O, class P> BenchRow Measure(const char* Name, O Ours, P Peer)
{
    Mean(Ours);
    Mean(Peer);
    harness::Pump();
    BenchRow row{Name, 0, 0, harness::GdiObjectCount(), 0};
    std::vector<double> o, p;
    for (int r = 0; r < kRounds; ++r) {
        o.push_back(Mean(Ours));
        p.push_back(Mean(Peer));
    }
    harness::Pump();
    row.GdiAfter = harness::GdiObjectCount();
    row.Ours = MedianOf(o);
    row.Peer = MedianOf(p);
    return row;
}

} // namespace

int main()
{
    // The menu font of a Japanese system, which the view takes at the library's start.
    harness::UseJapaneseMenuFont();
    StartToolbarLibrary();
    InitCommonControls();

    // Ours.
    TImageList images(nullptr);
    for (int i = 0; i < 8; ++i)
        images.AddPattern(GlyphRows(i), {{'k', static_cast<TColor>(0x202020)}, {'c', GlyphColour(i)}});
    auto oursForm = std::make_unique<TForm>(nullptr);
    oursForm->SetBounds(0, 0, 1100, 200);
    auto* bar = new TBenchToolbar(oursForm.get());
    bar->SetParent(oursForm.get());
    std::vector<TTbrCustomItem*> items;
    bar->Root->NotifyChange(ckBeginUpdate, -1, nullptr);
    for (int i = 0; i < kButtons; ++i) {
        auto* item = new TTbrCustomItem(nullptr);
        item->SetCaption(CaptionOf(i));
        item->SetImages(&images);
        item->SetImageIndex(i % 8);
        item->SetDisplayMode(idmImageAndText);
        item->SetChecked(CheckedAt(i));
        item->SetEnabled(!DisabledAt(i));
        if (SplitAt(i))
            item->SetItemStyle(DefaultItemStyle | isHasSubmenu | isSplitButton);
        bar->Root->Add(item);
        items.push_back(item);
    }
    bar->Root->NotifyChange(ckEndUpdate, -1, nullptr);
    bar->MakeView();
    bar->View->EnsurePositions();
    oursForm->Show();

    // The peer, with the same glyphs, texts and states.
    auto peerForm = std::make_unique<TForm>(nullptr);
    peerForm->SetBounds(0, 320, 1100, 200);
    peerForm->Show();
    HWND toolbar = CreateWindowExA(0, TOOLBARCLASSNAMEA, "", WS_CHILD | WS_VISIBLE | TBSTYLE_FLAT | TBSTYLE_LIST |
                                       TBSTYLE_WRAPABLE | CCS_NODIVIDER | CCS_NORESIZE | CCS_NOPARENTALIGN,
                                   0, 0, kWrap, 150, peerForm->Handle(), nullptr, GetModuleHandleA(nullptr), nullptr);
    SendMessageA(toolbar, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
    SendMessageA(toolbar, TB_SETEXTENDEDSTYLE, 0, TBSTYLE_EX_DRAWDDARROWS | TBSTYLE_EX_MIXEDBUTTONS);
    HIMAGELIST list = ImageList_Create(16, 16, ILC_COLOR24 | ILC_MASK, 8, 0);
    {
        TWindowDC screen(nullptr);
        HDC dc = CreateCompatibleDC(screen.Get());
        for (int i = 0; i < 8; ++i) {
            TGdiObject glyph(CreateCompatibleBitmap(screen.Get(), 16, 16));
            {
                TSelectObject select(dc, glyph.Get());
                for (int y = 0; y < 16; ++y)
                    for (int x = 0; x < 16; ++x) {
                        TColor c = images.Pixel(i, x, y);
                        SetPixel(dc, x, y, c == clNone ? 0xFF00FF : ColorToColorRef(c));
                    }
            }
            ImageList_AddMasked(list, static_cast<HBITMAP>(glyph.Get()), 0xFF00FF);
        }
        DeleteDC(dc);
    }
    SendMessageA(toolbar, TB_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(list));
    std::vector<std::string> texts;
    for (int i = 0; i < kButtons; ++i)
        texts.push_back(CaptionOf(i));
    std::vector<TBBUTTON> buttons(kButtons);
    for (int i = 0; i < kButtons; ++i) {
        TBBUTTON& b = buttons[i];
        b.iBitmap = i % 8;
        b.idCommand = 100 + i;
        b.fsState = static_cast<BYTE>((DisabledAt(i) ? 0 : TBSTATE_ENABLED) | (CheckedAt(i) ? TBSTATE_CHECKED : 0));
        b.fsStyle = static_cast<BYTE>(BTNS_AUTOSIZE | BTNS_SHOWTEXT | (CheckedAt(i) ? BTNS_CHECK : 0) |
                                      (SplitAt(i) ? BTNS_DROPDOWN : 0));
        b.iString = reinterpret_cast<INT_PTR>(texts[i].c_str());
    }
    SendMessageA(toolbar, TB_ADDBUTTONSA, kButtons, reinterpret_cast<LPARAM>(buttons.data()));
    SendMessageA(toolbar, TB_AUTOSIZE, 0, 0);
    harness::Settle(oursForm->Handle());
    harness::Settle(peerForm->Handle());
    harness::Pump();

    auto redraw = [](HWND Wnd) { RedrawWindow(Wnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW); };
    std::vector<BenchRow> rows;
    rows.push_back(Measure(
        "repaint", [&](int) { redraw(bar->Handle()); }, [&](int) { redraw(toolbar); }));

    const std::string grown = CaptionOf(12) + "(長い見出し)";
    rows.push_back(Measure(
        "relayout",
        [&](int I) { items[12]->SetCaption(I % 2 ? CaptionOf(12) : grown); },
        [&](int I) {
            std::string text = I % 2 ? CaptionOf(12) : grown;
            TBBUTTONINFOA info{};
            info.cbSize = sizeof info;
            info.dwMask = TBIF_TEXT;
            info.pszText = text.data();
            SendMessageA(toolbar, TB_SETBUTTONINFOA, 112, reinterpret_cast<LPARAM>(&info));
            SendMessageA(toolbar, TB_AUTOSIZE, 0, 0);
            UpdateWindow(toolbar);
        }));
    PrintBenchRows(rows);

    DestroyWindow(toolbar);
    ImageList_Destroy(list);
    peerForm.reset();
    oursForm.reset();
    StopToolbarLibrary();
    return 0;
}
