// The menu loop, driven by real input from inside it: a menu bar with the mouse, keys and
// characters, the clean-up of every way out, hints, the click sound, views freed while the
// loop runs, and GDI objects over many loops.
#include "TbrViewHost.h"
#include "TestIsolation.h"

#include "framework/Forms.h"
#include "framework/StdCtrls.h"
#include "ui/toolbar/TbrCommon.h"

#include <gtest/gtest.h>

#include <windowsx.h>

#include <memory>
#include <string>
#include <vector>

namespace tbrmodalloop_test {

using harness::InputScript;
using tbrview::PopupWindowCount;
using tbrview::ScreenCentre;

// A menu bar: a toolbar view that starts the menu loop from its own press, as a toolbar control
// does, on the host form or on a form of the test.
class TMenuBar : public tbrview::TViewHost
{
public:
    explicit TMenuBar(TWinControl* Form) : TViewHost(true)
    {
        if (Form)
            SetParent(Form);
    }
    TTbrCustomItem* Result = nullptr;
    int Loops = 0;

protected:
    void WndProc(TMessage& Message) override
    {
        if (Message.Msg == WM_LBUTTONDOWN && !(View->State() & vsModal)) {
            POINT p{GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam)};
            ClientToScreen(Handle(), &p);
            View->UpdateSelection(&p, true);
            if (View->Selected()) {
                ++Loops;
                Result = View->EnterModalLoop(lmMouseDown);
            }
            return;
        }
        TViewHost::WndProc(Message);
    }
};

// The bar: ファイル (開く, 最近 > 一.txt 二.txt, 保存, 名前を付けて保存, 閉じる with help context 12,
// a disabled 印刷), 編集 (元に戻す), a disabled 無効, and a plain button 実行.
struct TBar
{
    explicit TBar(TForm* Form = nullptr)
    {
        TForm* form = Form ? Form : harness::HostForm();
        bar = new TMenuBar(Form);
        file = add("ファイル(&F)", nullptr, isHasSubmenu);
        open = add("開く(&O)", file);
        open->SetHint("開く|ファイルを開きます");
        recent = add("最近(&R)", file, isHasSubmenu);
        first = add("一.txt", recent);
        add("二.txt", recent);
        save = add("保存(&S)", file);
        saveAs = add("名前を付けて保存(&S)", file);
        close = add("閉じる(&C)", file);
        close->SetHelpContext(12);
        print = add("印刷(&P)", file);
        print->SetEnabled(false);
        edit = add("編集(&E)", nullptr, isHasSubmenu);
        undo = add("元に戻す(&U)", edit);
        disabled = add("無効(&D)", nullptr, isHasSubmenu);
        add("なし", disabled);
        disabled->SetEnabled(false);
        run = add("実行(&X)", nullptr);
        bar->ShowLaidOut();
        SetForegroundWindow(form->Handle());
        SetActiveWindow(form->Handle());
        harness::WaitUntil([&] { return GetActiveWindow() == form->Handle(); }, 3000);
        for (TTbrCustomItem* item : {open, first, save, saveAs, close, undo, run})
            item->SetOnClick([this, item](TObject*) {
                clicked.push_back(item);
                clickSawMenus.push_back(PopupWindowCount() != 0 || (bar->View->State() & vsModal));
            });
    }
    ~TBar() { delete bar; }
    TTbrCustomItem* add(const char* Caption, TTbrCustomItem* Parent, TTbrItemStyle Style = 0)
    {
        return bar->Add(Caption, Parent, DefaultItemStyle | Style);
    }
    TTbrView* view() const { return bar->View; }
    POINT at(TTbrCustomItem* Item) const { return ScreenCentre(bar->ViewerOf(Item)); }
    // The open popup views, first level first.
    TTbrView* popup(int Level = 1) const
    {
        TTbrView* v = bar->View;
        for (int i = 0; i < Level && v; ++i)
            v = v->OpenViewerView();
        return v;
    }
    TTbrCustomItem* opened(int Level = 1) const { return popup(Level) ? popup(Level)->ParentItem() : nullptr; }
    TTbrCustomItem* selected(TTbrView* View) const { return View && View->Selected() ? View->Selected()->Item() : nullptr; }
    POINT line(TTbrCustomItem* Item, int Level = 1) const { return ScreenCentre(popup(Level)->Find(Item)); }
    bool running() const { return (bar->View->State() & vsModal) != 0; }
    // Runs the loop with the script's steps inside it, Select selected first; the loop's result.
    TTbrCustomItem* loop(InputScript& Script, TTbrModalLoopOptions Options, TTbrCustomItem* Select)
    {
        if (Select)
            view()->SelectViewer(bar->ViewerOf(Select));
        Script.Start();
        TTbrCustomItem* result = view()->EnterModalLoop(Options);
        EXPECT_TRUE(Script.Finish()) << "the steps ran in time";
        harness::Pump();
        return result;
    }

    TMenuBar* bar;
    TTbrCustomItem *file, *open, *recent, *first, *save, *saveAs, *close, *print, *edit, *undo, *disabled, *run;
    std::vector<TTbrCustomItem*> clicked;
    std::vector<bool> clickSawMenus;
};

// ---- The mouse -----------------------------------------------------------------------------

// A press on a title opens its drop-down and the release there keeps it; moving along the bar
// opens the neighbour's; resting on a submenu line opens it after the delay; a second press and
// release on the title closes everything.
TEST(TbrLoopMouse, TitlesNeighboursSubmenusAndClosing)
{
    TBar b;
    InputScript s;
    s.MoveTo(b.at(b.file)).Click();
    s.Call([&] {
        EXPECT_TRUE(b.running());
        EXPECT_EQ(b.opened(), b.file) << "released over its own title, the drop-down stays";
    });
    s.MoveTo(b.at(b.edit)).WaitFor([&] { return b.opened() == b.edit; });
    s.MoveTo(b.at(b.file)).WaitFor([&] { return b.opened() == b.file; });
    s.MoveTo([&] { return b.line(b.recent); });
    s.WaitFor([&] { return b.opened(2) == b.recent; });
    s.MoveTo(b.at(b.file)).Click();
    ASSERT_TRUE(s.Run());
    EXPECT_FALSE(b.running());
    EXPECT_EQ(PopupWindowCount(), 0);
    EXPECT_EQ(b.bar->Loops, 1);
    EXPECT_EQ(b.bar->Result, nullptr);
    EXPECT_TRUE(b.clicked.empty());
}

} // namespace tbrmodalloop_test
