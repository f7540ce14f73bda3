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
    explicit TBar(TForm* Form = nullptr) : bar(new TMenuBar(Form))
    {
        TForm* form = Form ? Form : harness::HostForm();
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
    ~TBar()
    {
        if (barAlive.Alive())
            delete bar;
    }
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
    TTbrCustomItem* selected(TTbrView* View) const
    {
        return View && View->Selected() ? View->Selected()->Item() : nullptr;
    }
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
    TFreeWatch barAlive{bar}; // its form may free it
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
        POINT where = target == tDisabledTitle ? b.at(b.disabled)
                      : target == tButton    ? POINT{40, 12}
                                             : POINT{1000, 675};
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

// ---- Every way out -------------------------------------------------------------------------

std::vector<UINT> GLocks;

BOOL WINAPI RecordLock(UINT Code)
{
    GLocks.push_back(Code);
    return TRUE;
}

// Whatever ends the loop, nothing of it stays: capture, popups, timers, the application's hint,
// the foreground lock, the menu events, queued characters; a WM_QUIT is posted again.
TEST(TbrLoopExit, EveryWayOutCleansUp)
{
    enum TRoad { rClick, rEscape, rAlt, rCaptureTaken, rActiveChanged, rPressOutside, rThrowingPopup, rQuit };
    const char* const names[] = {"click", "ESC", "ALT", "capture taken", "active window changed", "press outside",
                                 "OnPopup throws", "WM_QUIT"};
    for (TRoad road : {rClick, rEscape, rAlt, rCaptureTaken, rActiveChanged, rPressOutside, rThrowingPopup, rQuit}) {
        SCOPED_TRACE(names[road]);
        TBar b;
        b.recent->SetOnPopup([](TTbrCustomItem*, bool) { throw Exception("no recent files"); });
        TForm other(nullptr);
        other.SetBounds(900, 600, 200, 150);
        if (road == rActiveChanged) {
            other.Show();
            harness::Settle(other.Handle());
            SetActiveWindow(harness::HostForm()->Handle());
        }
        harness::LoopAction taker([] {});
        GLocks.clear();
        TLockForegroundProc oldLock = SetLockForegroundProc(&RecordLock);
        harness::WinEventRecorder events(EVENT_SYSTEM_MENUSTART, EVENT_SYSTEM_MENUEND);
        InputScript s;
        s.MoveTo([&] { return b.line(b.open); }).WaitFor([&] { return !Application->Hint().empty(); });
        switch (road) {
        case rClick: s.Click(); break;
        case rEscape:
            s.Call([&] {
                HWND wnd = b.bar->Handle();
                PostMessageA(wnd, WM_KEYDOWN, VK_ESCAPE, 0);
                PostMessageA(wnd, WM_KEYDOWN, VK_ESCAPE, 0);
                PostMessageA(wnd, WM_CHAR, 'q', 0);
            });
            break;
        case rAlt: s.Key(VK_MENU); break;
        case rCaptureTaken: s.Call([&] { SetCapture(taker.wnd); }); break;
        case rActiveChanged: s.Call([&] { SetActiveWindow(other.Handle()); }); break;
        case rPressOutside: s.MoveTo(b.at(b.file).x + 250, b.at(b.file).y + 200).Click(); break;
        case rThrowingPopup: s.Key(VK_DOWN).Key(VK_RIGHT); break;
        case rQuit: s.Call([] { PostQuitMessage(3); }); break;
        }
        TTbrCustomItem* result = nullptr;
        if (road == rThrowingPopup)
            EXPECT_THROW(b.loop(s, lmExecuteSelected, b.file), Exception);
        else if (road != rQuit)
            result = b.loop(s, lmExecuteSelected, b.file);
        else {
            // Read by GetMessage here: the application's own pump would take it as its end.
            b.view()->SelectViewer(b.bar->ViewerOf(b.file));
            s.Start();
            result = b.view()->EnterModalLoop(lmExecuteSelected);
            EXPECT_TRUE(s.Finished());
            MSG msg;
            BOOL got;
            while ((got = GetMessageA(&msg, nullptr, 0, 0)) > 0)
                DispatchMessageA(&msg);
            EXPECT_EQ(got, 0);
            EXPECT_EQ(msg.wParam, 3u);
        }
        SetLockForegroundProc(oldLock);
        EXPECT_EQ(result, road == rClick ? b.open : nullptr);
        EXPECT_NE(GetCapture(), b.bar->Handle());
        EXPECT_EQ(PopupWindowCount(), 0);
        EXPECT_EQ(b.view()->ActiveTimers(), 0);
        EXPECT_FALSE(b.running());
        EXPECT_EQ(Application->Hint(), "");
        EXPECT_EQ(GLocks, (std::vector<UINT>{LSFW_LOCK, LSFW_UNLOCK}));
        std::vector<DWORD> kinds;
        for (const auto& e : events.Take())
            kinds.push_back(e.Kind);
        EXPECT_EQ(kinds, (std::vector<DWORD>{EVENT_SYSTEM_MENUSTART, EVENT_SYSTEM_MENUEND}));
        MSG left;
        EXPECT_FALSE(PeekMessageA(&left, nullptr, WM_CHAR, WM_CHAR, PM_NOREMOVE)) << "no character left queued";
        if (GetCapture() == taker.wnd)
            ReleaseCapture();
    }
}

// A handler without a window holds the capture on a hidden window of its own, which goes with
// it; the lock and the events pair up.
TEST(TbrLoopExit, HandlerOnAWindowOfItsOwn)
{
    GLocks.clear();
    TLockForegroundProc oldLock = SetLockForegroundProc(&RecordLock);
    harness::WinEventRecorder events(EVENT_SYSTEM_MENUSTART, EVENT_SYSTEM_MENUEND);
    HWND wnd;
    {
        TTbrModalHandler handler(nullptr);
        wnd = handler.Wnd();
        EXPECT_TRUE(IsWindow(wnd));
        EXPECT_EQ(GetCapture(), wnd);
        EXPECT_EQ(GLocks, std::vector<UINT>{LSFW_LOCK});
    }
    SetLockForegroundProc(oldLock);
    EXPECT_FALSE(IsWindow(wnd));
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_EQ(GLocks, (std::vector<UINT>{LSFW_LOCK, LSFW_UNLOCK}));
    std::vector<std::pair<DWORD, HWND>> heard;
    for (const auto& e : events.Take())
        heard.push_back({e.Kind, e.Wnd});
    EXPECT_EQ(heard, (std::vector<std::pair<DWORD, HWND>>{{EVENT_SYSTEM_MENUSTART, wnd}, {EVENT_SYSTEM_MENUEND, wnd}}));
}

// ---- Hints and sound -----------------------------------------------------------------------

// Resting on a line whose item shows hints in menus shows its hint in the hint window, and the
// application's hint is the line's long hint while it is selected; both go with the loop.
TEST(TbrLoopHints, InMenusAndTheApplicationsHint)
{
    TBar b;
    b.open->SetOptions(ioHintInMenus);
    InputScript s;
    s.MoveTo([&] { return b.line(b.save); });
    s.MoveTo([&] { return b.line(b.open); }).WaitFor([] { return Application->HintWindow() != nullptr; });
    s.Call([&] {
        EXPECT_EQ(harness::WindowText(Application->HintWindow()), b.popup()->Find(b.open)->ViewerHint());
        EXPECT_EQ(Application->Hint(), "ファイルを開きます");
    });
    s.MoveTo([&] { return b.line(b.save); }).WaitFor([] { return Application->HintWindow() == nullptr; });
    s.Call([&] { EXPECT_EQ(Application->Hint(), ""); });
    s.MoveTo([&] { return b.line(b.open); }).WaitFor([] { return Application->HintWindow() != nullptr; });
    s.Key(VK_MENU);
    EXPECT_EQ(b.loop(s, lmExecuteSelected, b.file), nullptr);
    EXPECT_EQ(Application->Hint(), "");
    EXPECT_EQ(Application->HintWindow(), nullptr);
}

// A popup answers the application's hint request with its selection's bounds and hint, and
// with nothing without a selection.
TEST(TbrLoopHints, PopupAnswersTheHintRequest)
{
    TTbrCustomItem root(nullptr);
    auto* item = new TTbrCustomItem(nullptr);
    item->SetCaption("開く(&O)");
    item->SetHint("開く|ファイルを開きます");
    root.Add(item);
    auto popup = tbrview::OpenAt(&root, POINT{300, 200});
    std::string text = "unchanged";
    RECT rect{};
    EXPECT_FALSE(popup->HintRequest(POINT{5, 5}, text, rect));
    popup->View()->SelectViewer(popup->View()->Viewers(0));
    ASSERT_TRUE(popup->HintRequest(POINT{5, 5}, text, rect));
    EXPECT_EQ(text, popup->View()->Viewers(0)->ViewerHint());
    EXPECT_TRUE(EqualRect(&rect, &popup->View()->Viewers(0)->BoundsRect()));
    EXPECT_TRUE(popup->ShowHint());
}

std::vector<DWORD> GCommandSounds; // the flags of each "MenuCommand"

BOOL WINAPI RecordCommandSound(LPCSTR Sound, HMODULE, DWORD Flags)
{
    if (std::string(Sound) == "MenuCommand")
        GCommandSounds.push_back(Flags);
    return TRUE;
}

// "MenuCommand" sounds for a click from a drop-down, not for a plain button of the bar.
TEST(TbrLoopSound, MenuCommandForClicksFromADropDown)
{
    const std::string key = "AppEvents\\Schemes\\Apps\\.Default\\MenuCommand\\.Current";
    TSetAsideKey aside(HKEY_CURRENT_USER, key);
    HKEY k = nullptr;
    RegCreateKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr);
    const char wav[] = "C:\\windows\\media\\command.wav";
    RegSetValueExA(k, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(wav), sizeof wav);
    RegCloseKey(k);
    TPlaySoundProc old = SetPopupSoundProc(&RecordCommandSound);
    for (bool fromDropDown : {true, false}) {
        SCOPED_TRACE(fromDropDown);
        GCommandSounds.clear();
        TBar b;
        InputScript s;
        if (fromDropDown)
            s.MoveTo(b.at(b.file)).Click().MoveTo([&] { return b.line(b.open); }).Click();
        else
            s.MoveTo(b.at(b.run)).Click();
        EXPECT_TRUE(s.Run());
        EXPECT_EQ(b.bar->Result, fromDropDown ? b.open : b.run);
        EXPECT_EQ(GCommandSounds, fromDropDown ? std::vector<DWORD>{0x10013} : std::vector<DWORD>{});
    }
    SetPopupSoundProc(old);
}

// ---- Views freed under the loop ------------------------------------------------------------

// The form that holds the bar is released while a submenu is open: the loop ends touching
// nothing of the freed views and returns none.
TEST(TbrLoopFreed, FormReleasedUnderAnOpenSubmenu)
{
    auto* form = new TForm(nullptr);
    form->SetBounds(100, 100, 400, 300);
    form->Show();
    harness::Settle(form->Handle());
    TBar b(form);
    InputScript s;
    s.Key(VK_DOWN).Key(VK_RIGHT).WaitFor([&] { return b.opened(2) == b.recent; });
    s.Call([form] { form->Release(); });
    EXPECT_EQ(b.loop(s, lmExecuteSelected, b.file), nullptr);
    EXPECT_FALSE(b.barAlive.Alive());
    EXPECT_EQ(PopupWindowCount(), 0);
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_TRUE(b.clicked.empty());
}

TTbrCustomItem* GDeleteOnTimer = nullptr;

void CALLBACK DeleteOnTimer(HWND, UINT, UINT_PTR Id, DWORD)
{
    KillTimer(nullptr, Id);
    delete GDeleteOnTimer;
    GDeleteOnTimer = nullptr;
}

// An application timer deletes the item whose submenu is open, under the mouse: the submenu and
// its viewers go; the wheel turned there reaches none of them, and a press where it stood is a
// press outside.
TEST(TbrLoopFreed, TimerDeletesTheItemWhoseSubmenuIsOpen)
{
    TBar b;
    InputScript s;
    s.MoveTo([&] { return b.line(b.recent); }).WaitFor([&] { return b.opened(2) == b.recent; });
    s.MoveTo([&] { return b.line(b.first, 2); }).WaitFor([&] { return b.selected(b.popup(2)) == b.first; });
    s.Call([&] {
        GDeleteOnTimer = b.recent;
        SetTimer(nullptr, 0, 20, &DeleteOnTimer);
    });
    s.WaitFor([] { return GDeleteOnTimer == nullptr; });
    s.Call([&] {
        EXPECT_EQ(b.popup(2), nullptr);
        POINT p;
        GetCursorPos(&p);
        PostMessageA(b.bar->Handle(), WM_MOUSEWHEEL, MAKEWPARAM(0, -WHEEL_DELTA), MAKELPARAM(p.x, p.y));
    });
    s.Click();
    EXPECT_EQ(b.loop(s, lmExecuteSelected, b.file), nullptr);
    EXPECT_FALSE(b.running());
    EXPECT_EQ(PopupWindowCount(), 0);
    EXPECT_TRUE(b.clicked.empty());
}

// ---- GDI objects ---------------------------------------------------------------------------

TEST(TbrLoopGdi, UnchangedAfterAHundredLoops)
{
    TBar b;
    auto once = [&] {
        InputScript s;
        s.Key(VK_DOWN).Key(VK_RIGHT).WaitFor([&] { return b.opened(2) == b.recent; }).Key(VK_MENU);
        EXPECT_EQ(b.loop(s, lmExecuteSelected, b.file), nullptr);
    };
    once();
    const int before = harness::GdiObjectCount();
    for (int i = 0; i < 100; ++i)
        once();
    harness::Pump();
    EXPECT_EQ(harness::GdiObjectCount(), before);
}

// ---- The script's deadline -----------------------------------------------------------------

// A loop that outlives the script's last step is still ended by the deadline, so a hang fails
// the test instead of blocking the run.
bool tbrLoopGuardFired = false;

TEST(TbrLoopScript, DeadlineEndsALoopThatOutlivesTheSteps)
{
    TBar b;
    InputScript s(500);
    s.Call([] {});
    tbrLoopGuardFired = false;
    // Far beyond the deadline: ends the loop should the deadline not.
    UINT_PTR guard = SetTimer(nullptr, 0, 5000, [](HWND, UINT, UINT_PTR, DWORD) {
        tbrLoopGuardFired = true;
        ReleaseCapture();
    });
    b.view()->SelectViewer(b.bar->ViewerOf(b.file));
    s.Start();
    EXPECT_EQ(b.view()->EnterModalLoop(lmExecuteSelected), nullptr);
    KillTimer(nullptr, guard);
    EXPECT_FALSE(s.Finish());
    EXPECT_TRUE(s.TimedOut());
    EXPECT_FALSE(tbrLoopGuardFired);
    harness::Pump();
}

} // namespace tbrmodalloop_test
