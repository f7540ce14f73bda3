// The Unicode application object: the message hook that delivers typed characters whole to
// Unicode windows, the wide title and hint, the wide hint action and the idle control.
#include "framework/ActnList.h"
#include "framework/StdCtrls.h"
#include "support/UniSysUtils.h"
#include "ui/unicode/UniControls.h"
#include "ui/unicode/UniForms.h"
#include "ui/unicode/UniStdActns.h"

#include "UnicodeTestSupport.h"

#include <memory>

namespace {

std::string Hex(const std::wstring& Text)
{
    std::string out;
    char buffer[8];
    for (wchar_t c : Text) {
        snprintf(buffer, sizeof buffer, "%04X ", static_cast<unsigned>(c));
        out += buffer;
    }
    return out;
}

// The WM_CHAR and WM_NULL messages for one window that OnMessage sees, in order.
struct TMessageLog
{
    explicit TMessageLog(HWND Wnd)
        : Guard([this, Wnd](MSG& Msg, bool&) {
              if (Msg.hwnd == Wnd && (Msg.message == WM_CHAR || Msg.message == WM_NULL))
                  Seen.push_back((Msg.message == WM_CHAR ? "char " : "null ") + std::to_string(Msg.wParam));
          })
    {
    }
    std::vector<std::string> Seen;
    TOnMessageGuard Guard;
};

// Records the class and wide hint of every action the application's window is offered; made
// after the application object, so it hooks in after MainWindowHook.
class TActionRecorder
{
public:
    TActionRecorder()
    {
        FCookie = Application->HookMainWindow([this](TMessage& m) {
            if (m.Msg == CM_ACTIONEXECUTE) {
                auto* action = reinterpret_cast<TCustomAction*>(m.LParam);
                std::wstring hint = dynamic_cast<TUniHintAction*>(action)
                                        ? static_cast<TUniHintAction*>(action)->Hint()
                                        : UniAnsiToWide(action->Hint());
                Seen.push_back(UniAnsiToWide(action->ClassName()) + L":" + hint);
            }
            return false;
        });
    }
    ~TActionRecorder() { Application->UnhookMainWindow(FCookie); }
    std::vector<std::wstring> Seen;

private:
    int FCookie;
};

// The host form as the main form for a scope.
struct TMainFormGuard
{
    explicit TMainFormGuard(TCustomForm* Form) { Application->SetMainForm(Form); }
    ~TMainFormGuard() { Application->SetMainForm(nullptr); }
};

} // namespace

using UniHook = UnicodeLibrary;

TEST_F(UniHook, TypedCharactersArriveWholeInAUnicodeWindow)
{
    TUnicodeEdit edit;
    // é © ¥ · ÿ ° have no form in code page 932 or lose it on Wine's ANSI road: only the
    // characters from 128 up that the hook takes arrive whole.
    const std::vector<std::wstring> cases = {
        L"\u3042", L"\uD55C", L"\u0101", L"\u00E9", L"\u00A9", L"\u00A5",
        L"\u00B7", L"\u00FF", L"\u00B0", L"\U00020BB7", L"a", L"a\u00E9\u30A2\u8868\u30BD\\z",
    };
    for (const std::wstring& chars : cases) {
        edit.Clear();
        edit.Type(chars);
        EXPECT_EQ(Hex(edit.Text()), Hex(chars));
    }
}

TEST_F(UniHook, OnlyCharactersFrom128TakeTheHooksRoad)
{
    TUnicodeEdit edit;
    TMessageLog log(edit.Handle());
    edit.Type(L"a~\u00E9\uD55C");
    EXPECT_EQ(log.Seen, (std::vector<std::string>{"char 97", "char 126", "char 233", "null 233", "char 54620",
                                                  "null 54620"}));
    EXPECT_EQ(edit.Text(), L"a~\u00E9\uD55C");

    // A framework edit (an ANSI window) gets its characters on the loop's road as before.
    auto ansi = std::make_unique<TEdit>(harness::HostForm());
    ansi->SetParent(harness::HostForm());
    for (wchar_t c : std::wstring(L"ab1\u30A2\u8868"))
        PostMessageW(ansi->Handle(), WM_CHAR, c, 1);
    harness::Pump();
    EXPECT_EQ(ansi->Text(), "ab1ア表");
}

TEST_F(UniHook, NothingIsTakenWhileANonUnicodeDialogIsCurrent)
{
    TUnicodeEdit edit;
    HWND dialog = AllocateHWnd(nullptr); // an ANSI window
    Application->SetDialogHandle(dialog);
    edit.Type(L"\uD55C");
    Application->SetDialogHandle(nullptr);
    DeallocateHWnd(dialog);
    EXPECT_EQ(edit.Text(), L"?");
    edit.Type(L"\uD55C");
    EXPECT_EQ(edit.Text(), L"?\uD55C");
}

TEST_F(UniHook, AUnicodeDialogGetsItsCharactersWholeAndLeavesTheOthers)
{
    // A system dialog made with the wide functions, holding a Unicode edit: its characters go
    // through IsDialogMessageW; an edit outside it is dispatched as without a dialog.
    HWND dialog = CreateWindowExW(WS_EX_CONTROLPARENT, L"#32770", L"dialog", WS_POPUP | WS_VISIBLE, 50, 50, 300, 80,
                                  nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(IsWindowUnicode(dialog));
    HWND inner = CreateWindowExW(0, L"EDIT", L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL, 5, 5, 250, 24,
                                 dialog, nullptr, GetModuleHandleW(nullptr), nullptr);
    TUnicodeEdit outside;
    Application->SetDialogHandle(dialog);
    for (wchar_t c : std::wstring(L"\uD55C\u00E9x\U00020BB7")) {
        PostMessageW(inner, WM_CHAR, c, 1);
        PostMessageW(outside.Handle(), WM_CHAR, c, 1);
    }
    harness::Pump();
    Application->SetDialogHandle(nullptr);
    wchar_t text[32] = {};
    GetWindowTextW(inner, text, 32);
    EXPECT_EQ(Hex(text), Hex(L"\uD55C\u00E9x\U00020BB7"));
    EXPECT_EQ(Hex(outside.Text()), Hex(L"\uD55C\u00E9x\U00020BB7"));
    DestroyWindow(dialog);
}

TEST_F(UniHook, AHandledCharacterIsSwallowedAndAFailingHandlerIsReportedOnce)
{
    TUnicodeEdit edit;
    {
        TOnMessageGuard handler([&](MSG& Msg, bool& Handled) {
            if (Msg.hwnd == edit.Handle() && Msg.message == WM_CHAR && Msg.wParam == 0xD55C)
                Handled = true;
        });
        edit.Type(L"x\uD55Cy");
        harness::Pump();
        EXPECT_EQ(edit.Text(), L"xy");
    }
    edit.Clear();
    TExceptionRecorder reports;
    TOnMessageGuard thrower([&](MSG& Msg, bool&) {
        if (Msg.hwnd == edit.Handle() && Msg.message == WM_CHAR && Msg.wParam == 0xD55C)
            throw EConvertError("no such character");
    });
    EXPECT_NO_THROW(edit.Type(L"\uD55Cz\u00E9"));
    EXPECT_EQ(reports.Messages, (std::vector<std::string>{"no such character"}));
    EXPECT_EQ(edit.Text(), L"z\u00E9");
}

TEST(UniLibraryStart, TheHookGoesWithTheLibraryAndComesBackWithIt)
{
    TUnicodeEdit edit;
    for (int round = 0; round < 2; ++round) {
        StartUnicodeLibrary();
        ASSERT_NE(UniApplication, nullptr);
        edit.Clear();
        edit.Type(L"\uD55C");
        EXPECT_EQ(edit.Text(), L"\uD55C") << round;
        StopUnicodeLibrary();
        EXPECT_EQ(UniApplication, nullptr);
        // The freed application object is reached neither by the hook nor by the window's
        // hooks (its blocks are poisoned now).
        edit.Clear();
        edit.Type(L"\uD55C");
        EXPECT_EQ(edit.Text(), L"?") << round;
        Application->SetHint("after stop");
        Application->SetHint("");
        SendMessageA(Application->Handle(), WM_WININICHANGE, 0, 0);
    }
}

TEST(UniLibraryStart, WithoutTheWideFunctionsThereIsNoHook)
{
    TUnicodePlatform ansiOnly(false);
    EXPECT_THROW(InstallUniMessageHook(), EAssertionFailed);
    StartUnicodeLibrary();
    TUnicodeEdit edit;
    edit.Type(L"\uD55C");
    EXPECT_EQ(edit.Text(), L"?");
    StopUnicodeLibrary();
}

using UniTitle = UnicodeLibrary;

TEST_F(UniTitle, WideTitleReadsBackAndFollowsTheAnsiTitle)
{
    const std::string saved = Application->Title();
    Application->Handle();
    UniApplication->SetTitle(L"\uD55C\uAD6D \u30BF\u30A4\u30C8\u30EB \u00E9");
    EXPECT_EQ(UniApplication->Title(), L"\uD55C\uAD6D \u30BF\u30A4\u30C8\u30EB \u00E9");
    EXPECT_EQ(UniApplication->PendingTitle(), L"");
    Application->SetTitle("ANSIの題");
    EXPECT_EQ(UniApplication->Title(), L"ANSIの題");

    // Without the wide functions the title waits as the pending title, the framework holding
    // its ANSI form; a WM_CREATE through the hook gives it to the window.
    {
        TUnicodePlatform ansiOnly(false);
        UniApplication->SetTitle(L"\uD55C\u30BD");
        EXPECT_EQ(UniApplication->PendingTitle(), L"\uD55C\u30BD");
        EXPECT_EQ(Application->Title(), "?ソ");
        EXPECT_EQ(UniApplication->Title(), L"\uD55C\u30BD");
        Application->SetTitle("behind");
        EXPECT_EQ(UniApplication->Title(), L"behind");
        UniApplication->SetTitle(L"\uD55C\u30BD");
    }
    TMessage create{WM_CREATE, 0, 0, 0};
    EXPECT_FALSE(UniApplication->MainWindowHook(create));
    EXPECT_EQ(UniApplication->PendingTitle(), L"");
    EXPECT_EQ(UniApplication->Title(), L"\uD55C\u30BD");
    Application->SetTitle(saved);
}

TEST_F(UniTitle, SettingChangesAreTimed)
{
    DWORD made = UniApplication->SettingChangeTime();
    EXPECT_EQ(UniSettingChangeTime, made);
    Sleep(100);
    DWORD before = GetTickCount();
    SendMessageA(Application->Handle(), WM_WININICHANGE, 0, 0);
    DWORD after = GetTickCount();
    DWORD changed = UniApplication->SettingChangeTime();
    EXPECT_GT(before - made, 0u);
    EXPECT_GE(changed - made, before - made);
    EXPECT_LE(changed - made, after - made);
    EXPECT_EQ(UniSettingChangeTime, changed);
}

TEST_F(UniTitle, TheHintUnderTheMouseReachesTheHintActionsWhole)
{
    TForm* host = harness::HostForm();
    TMainFormGuard main(host);
    auto edit = std::make_unique<TEdit>(host);
    edit->SetParent(host);
    const std::wstring hint = L"\uD55C\uAD6D help|long \uD55C\uAD6D part";
    edit->SetHint(UniWideToAnsi(hint));
    FindControlHelper(edit.get(), true)->SetHint(hint);
    TActionRecorder recorder;

    SendMessageA(edit->Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(3, 3));
    harness::RunIdleStep();
    EXPECT_EQ(Application->Hint(), "long ?? part");
    EXPECT_EQ(UniApplication->Hint(), L"long \uD55C\uAD6D part");
    ASSERT_FALSE(recorder.Seen.empty());
    for (const std::wstring& seen : recorder.Seen)
        EXPECT_EQ(seen, L"TUniHintAction:long \uD55C\uAD6D part");

    // A hint action carrying another hint passes unchanged.
    recorder.Seen.clear();
    THintAction other(nullptr);
    other.SetHint("other");
    EXPECT_FALSE(Application->ExecuteAction(&other));
    EXPECT_EQ(recorder.Seen, (std::vector<std::wstring>{L"THintAction:other"}));

    edit.reset();
    harness::RunIdleStep();
    EXPECT_EQ(UniApplication->Hint(), L"");
}

TEST(UniIdleControl, FreedOnceWhicheverOfFormAndApplicationObjectGoesFirst)
{
    for (bool formFirst : {true, false}) {
        StartUnicodeLibrary();
        auto* form = CreateForm<TForm>(nullptr);
        Application->SetMainForm(form);
        PostMessageA(Application->Handle(), WM_NULL, 0, 0);
        harness::Pump();
        ASSERT_TRUE(UniApplication->MainFormChecked());
        TUniAppIdleEventControl* idle = UniApplication->IdleControl();
        ASSERT_NE(idle, nullptr);
        EXPECT_EQ(idle->Parent(), form);
        EXPECT_TRUE(idle->Visible());
        EXPECT_EQ(idle->Width(), 0);
        if (formFirst) {
            delete form;
            EXPECT_EQ(UniApplication->IdleControl(), nullptr);
            StopUnicodeLibrary();
        } else {
            StopUnicodeLibrary();
            EXPECT_EQ(form->ControlCount(), 0);
            delete form;
        }
        EXPECT_EQ(Application->MainForm(), nullptr);
    }
}
