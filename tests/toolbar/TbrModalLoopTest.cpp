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

// A release on a line ends the loop with that item; its handler runs once, after every menu
// closed and the loop returned.
TEST(TbrLoopMouse, ReleaseOnALineClicksItOnceAfterTheLoop)
{
    TBar b;
    InputScript s;
    s.MoveTo(b.at(b.file)).Click();
    s.MoveTo([&] { return b.line(b.open); }).Click();
    ASSERT_TRUE(s.Run());
    EXPECT_EQ(b.bar->Result, b.open);
    EXPECT_EQ(b.clicked, std::vector<TTbrCustomItem*>{b.open});
    EXPECT_EQ(b.clickSawMenus, std::vector<bool>{false}) << "no popup and the view out of the loop";
}

// A top-level form of the test that counts the presses it gets.
class TPressedForm : public TForm
{
public:
    TPressedForm() : TForm(nullptr) {}
    int Presses = 0;

protected:
    void WndProc(TMessage& Message) override
    {
        if (Message.Msg == WM_LBUTTONDOWN)
            ++Presses;
        TForm::WndProc(Message);
    }
};

// Presses that end the loop: on a disabled title, on a button of the host form outside the
// chain, on another top-level window; the last two get their press.
TEST(TbrLoopMouse, PressesThatEndTheLoop)
{
    enum TTarget { tDisabledTitle, tButton, tOtherForm };
    for (TTarget target : {tDisabledTitle, tButton, tOtherForm}) {
        SCOPED_TRACE(target);
        TBar b;
        TButton button(nullptr);
        button.SetParent(harness::HostForm());
        button.SetBounds(300, 240, 80, 25);
        int buttonClicks = 0;
        button.SetOnClick([&](TObject*) { ++buttonClicks; });
        TPressedForm other;
        other.SetBounds(900, 600, 200, 150);
        if (target == tOtherForm) {
            other.Show();
            harness::Settle(other.Handle());
            SetActiveWindow(harness::HostForm()->Handle());
            harness::WaitUntil([&] { return GetActiveWindow() == harness::HostForm()->Handle(); }, 3000);
        }
        harness::Pump();
        POINT where = target == tDisabledTitle ? b.at(b.disabled) : target == tButton ? POINT{40, 12} : POINT{1000, 675};
        if (target == tButton)
            ClientToScreen(button.Handle(), &where);
        InputScript s;
        s.MoveTo(b.at(b.file)).Click();
        s.WaitFor([&] { return b.opened() == b.file; });
        s.MoveTo(where).Click();
        s.WaitFor([&] { return !b.running(); });
        ASSERT_TRUE(s.Run());
        harness::Pump();
        EXPECT_EQ(PopupWindowCount(), 0);
        EXPECT_EQ(b.bar->Loops, 1);
        if (target == tButton)
            EXPECT_EQ(buttonClicks, 1) << "the button got its press";
        if (target == tOtherForm)
            EXPECT_EQ(other.Presses, 1) << "the click was not swallowed";
    }
}

// ---- Keys and characters -------------------------------------------------------------------

// ESC in a drop-down closes only it; RIGHT on a plain line opens the next title's drop-down and
// LEFT the previous; DOWN on the bar opens; ALT and F10 end the loop.
TEST(TbrLoopKeys, MovingAlongTheBarAndEnding)
{
    for (WORD end : {WORD(VK_MENU), WORD(VK_F10)}) {
        SCOPED_TRACE(end);
        TBar b;
        InputScript s;
        s.Call([&] {
            EXPECT_EQ(b.opened(), b.file);
            EXPECT_EQ(b.selected(b.popup()), b.open);
        });
        s.Key(VK_RIGHT).Call([&] { EXPECT_EQ(b.opened(), b.edit); });
        s.Key(VK_LEFT).Call([&] { EXPECT_EQ(b.opened(), b.file); });
        s.Key(VK_ESCAPE).Call([&] {
            EXPECT_EQ(b.popup(), nullptr);
            EXPECT_EQ(b.selected(b.view()), b.file) << "the title stays selected";
            EXPECT_TRUE(b.running());
        });
        s.Key(VK_DOWN).Call([&] { EXPECT_EQ(b.opened(), b.file); });
        s.Key(end);
        EXPECT_EQ(b.loop(s, lmExecuteSelected, b.file), nullptr);
        EXPECT_FALSE(b.running());
        EXPECT_EQ(PopupWindowCount(), 0);
    }
}

// F1 on a line with a help context reaches OnHelp after the loop: as a popup context when the
// active form has the help button, else as a plain context.
TEST(TbrLoopKeys, F1AsksForHelpAfterTheLoop)
{
    struct Heard
    {
        WORD Command;
        ULONG_PTR Data;
        bool Running;
    };
    for (bool helpButton : {true, false}) {
        SCOPED_TRACE(helpButton);
        TForm form(nullptr);
        form.SetBounds(100, 100, 400, 300);
        form.SetBorderIcons(helpButton ? biSystemMenu | biHelp : biSystemMenu);
        form.Show();
        harness::Settle(form.Handle());
        TBar b(&form);
        std::vector<Heard> heard;
        Application->SetOnHelp([&](WORD Command, ULONG_PTR Data, bool&) {
            heard.push_back({Command, Data, b.running()});
            return true;
        });
        InputScript s;
        s.Key(VK_END).Key(VK_UP).Call([&] { EXPECT_EQ(b.selected(b.popup()), b.close); });
        s.Key(VK_F1);
        EXPECT_EQ(b.loop(s, lmExecuteSelected, b.file), nullptr);
        Application->SetOnHelp(nullptr);
        ASSERT_EQ(heard.size(), 1u);
        EXPECT_EQ(heard[0].Command, helpButton ? WORD(HELP_CONTEXTPOPUP) : WORD(HELP_CONTEXT));
        EXPECT_EQ(heard[0].Data, 12u);
        EXPECT_FALSE(heard[0].Running);
    }
}

// A letter that one enabled line carries selects and executes it; a letter two lines carry
// selects them in turn and executes nothing.
TEST(TbrLoopKeys, AcceleratorLetters)
{
    {
        TBar b;
        InputScript s;
        s.Type("o");
        EXPECT_EQ(b.loop(s, lmExecuteSelected, b.file), b.open);
        EXPECT_EQ(b.clicked, std::vector<TTbrCustomItem*>{b.open});
    }
    {
        TBar b;
        InputScript s;
        s.Type("s").Call([&] { EXPECT_EQ(b.selected(b.popup()), b.save); });
        s.Type("s").Call([&] {
            EXPECT_EQ(b.selected(b.popup()), b.saveAs);
            EXPECT_TRUE(b.running());
        });
        s.Key(VK_MENU);
        EXPECT_EQ(b.loop(s, lmExecuteSelected, b.file), nullptr);
        EXPECT_TRUE(b.clicked.empty());
    }
}

std::vector<UINT> GBeeps;

BOOL WINAPI RecordBeep(UINT Type)
{
    GBeeps.push_back(Type);
    return TRUE;
}

// "-" on the bar that no title carries asks the active window for its system menu; a letter no
// line carries beeps and changes nothing.
TEST(TbrLoopKeys, UnmatchedCharacters)
{
    {
        TBar b;
        std::vector<WPARAM> keyMenus;
        TForm* form = harness::HostForm();
        TWndMethod old = form->WindowProc();
        form->SetWindowProc([&](TMessage& M) {
            if (M.Msg == WM_SYSCOMMAND && (M.WParam & 0xFFF0) == SC_KEYMENU) {
                keyMenus.push_back(M.LParam);
                return;
            }
            old(M);
        });
        InputScript s;
        s.Type("-");
        EXPECT_EQ(b.loop(s, 0, b.file), nullptr);
        form->SetWindowProc(old);
        EXPECT_EQ(keyMenus, std::vector<WPARAM>{'-'});
    }
    {
        TBar b;
        GBeeps.clear();
        TMenuBeepProc old = SetMenuBeepProc(&RecordBeep);
        InputScript s;
        s.Type("z").Call([&] {
            EXPECT_EQ(GBeeps, std::vector<UINT>{0});
            EXPECT_EQ(b.opened(), b.file);
            EXPECT_EQ(b.selected(b.popup()), b.open);
            EXPECT_TRUE(b.running());
        });
        s.Key(VK_MENU);
        EXPECT_EQ(b.loop(s, lmExecuteSelected, b.file), nullptr);
        SetMenuBeepProc(old);
    }
}

// Keys do nothing while the left button is held.
TEST(TbrLoopKeys, IgnoredWhileTheButtonIsHeld)
{
    TBar b;
    InputScript s;
    s.MoveTo([&] { return b.line(b.print); }).Press();
    s.Call([&] { EXPECT_EQ(b.selected(b.popup()), b.print); });
    s.Key(VK_DOWN).Call([&] { EXPECT_EQ(b.selected(b.popup()), b.print) << "held: ignored"; });
    s.Release().Key(VK_DOWN).Call([&] { EXPECT_NE(b.selected(b.popup()), b.print) << "released: taken"; });
    s.Key(VK_MENU);
    EXPECT_EQ(b.loop(s, lmExecuteSelected, b.file), nullptr);
}

} // namespace tbrmodalloop_test
