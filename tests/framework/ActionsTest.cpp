// Actions and their links, a control's action, the application's hint and hint action, its
// idle step and the dialog window its loop serves.
#include "framework/ActnList.h"
#include "framework/Forms.h"
#include "framework/StdCtrls.h"

#include "WindowHarness.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Records what an action tells it, with the action's own value at that moment.
class TRecordingLink : public TActionLink
{
public:
    // One entry per notice in the form "name old>new", such as "Enabled 1>0", kept in the order
    // the notices arrive.
    std::vector<std::string> Told;

    // In each override Value is the new value, while the getter reads what the action still holds.
    // A change from off to on gives "AutoCheck 0>1"; if the action stored first and told its links
    // afterwards, the entry would read "1>1".
    void SetAutoCheck(bool Value) override { Record("AutoCheck", Value, Custom()->AutoCheck()); }
    void SetCaption(const std::string& Value) override { Record("Caption", Value, Custom()->Caption()); }
    void SetChecked(bool Value) override { Record("Checked", Value, Custom()->Checked()); }
    void SetEnabled(bool Value) override { Record("Enabled", Value, Custom()->Enabled()); }
    void SetHelpContext(int Value) override { Record("HelpContext", Value, Custom()->HelpContext()); }
    void SetHint(const std::string& Value) override { Record("Hint", Value, Custom()->Hint()); }
    void SetImageIndex(int Value) override { Record("ImageIndex", Value, Custom()->ImageIndex()); }
    void SetShortCut(TShortCut Value) override { Record("ShortCut", Value, Custom()->ShortCut()); }
    void SetVisible(bool Value) override { Record("Visible", Value, Custom()->Visible()); }

private:
    TCustomAction* Custom() const { return CustomAction(); }
    // V is deduced from both arguments, so each getter must return the same type as its setter
    // takes.
    template <class V> void Record(const char* Name, const V& Value, const V& Before)
    {
        Told.push_back(std::string(Name) + " " + Text(Before) + ">" + Text(Value));
    }
    // Strings take this overload because a non-template wins over an equally good template. The
    // other values go through std::to_string, which promotes a bool to int and so writes 0 or 1.
    static std::string Text(const std::string& V) { return V; }
    template <class V> static std::string Text(V Value) { return std::to_string(Value); }
};

// Records the application window's CM_ACTIONEXECUTE: the action's class and hint.
class TActionHook
{
public:
    // Answer chooses whether the hook claims the message: with true it sets Result and returns
    // true, with false it only records the action.
    explicit TActionHook(bool Answer = false)
    {
        // The lambda holds this, so the object must stay where it is until the destructor removes
        // the hook. A copy would unhook the same cookie a second time.
        FCookie = Application->HookMainWindow([this, Answer](TMessage& m) {
            if (m.Msg != CM_ACTIONEXECUTE)
                return false;
            auto* action = reinterpret_cast<TBasicAction*>(m.LParam);
            // An action that does not derive from TCustomAction gives null here and is recorded
            // with an empty hint.
            auto* custom = dynamic_cast<TCustomAction*>(action);
            Seen.push_back(action->ClassName() + ":" + (custom ? custom->Hint() : std::string()));
            if (Answer)
                m.Result = 1;
            return Answer;
        });
    }
    ~TActionHook() { Application->UnhookMainWindow(FCookie); }
    std::vector<std::string> Seen;

private:
    int FCookie;
};

// Puts the application's hint back to empty, unseen.
struct HintReset
{
    // The order matters: the handler is saved and a silent one put in its place before the hint is
    // emptied, so neither the test's handler nor a hint action notices it. Declare this object
    // before a TActionHook, so that the hook is gone first.
    ~HintReset()
    {
        TNotifyEvent saved = Application->OnHint();
        Application->SetOnHint([](TObject*) {});
        Application->SetHint("");
        Application->SetOnHint(saved);
        Application->SetMouseControl(nullptr);
    }
};

} // namespace

TEST(Actions, SettersTellTheLinksOfRealChangesBeforeTheyStoreThem)
{
    TCustomAction action(nullptr);
    TRecordingLink link;
    link.SetAction(&action);
    struct Case
    {
        std::function<void()> Set;
        std::string Told; // empty: the value was the one held
    };
    // The cases run in order on one action, and each starts from the values the earlier ones left.
    // The first change of a property therefore also pins its default: Enabled and Visible start
    // true, ImageIndex at -1. The shortcut is scCtrl (16384) plus 'O' (79), which makes 16463.
    const std::vector<Case> cases = {
        {[&] { action.SetAutoCheck(true); }, "AutoCheck 0>1"},
        {[&] { action.SetAutoCheck(true); }, ""},
        {[&] { action.SetCaption("開く(&O)"); }, "Caption >開く(&O)"},
        {[&] { action.SetCaption("開く(&O)"); }, ""},
        {[&] { action.SetChecked(true); }, "Checked 0>1"},
        {[&] { action.SetEnabled(true); }, ""},
        {[&] { action.SetEnabled(false); }, "Enabled 1>0"},
        {[&] { action.SetHelpContext(12); }, "HelpContext 0>12"},
        {[&] { action.SetHint("ソ|表"); }, "Hint >ソ|表"},
        {[&] { action.SetImageIndex(-1); }, ""},
        {[&] { action.SetImageIndex(3); }, "ImageIndex -1>3"},
        {[&] { action.SetShortCut(scCtrl | 'O'); }, "ShortCut 0>16463"},
        {[&] { action.SetVisible(false); }, "Visible 1>0"},
    };
    for (const Case& c : cases) {
        // Emptied before each setter, so an entry left from the case before cannot pass for a
        // notice of this one.
        link.Told.clear();
        c.Set();
        std::vector<std::string> expected;
        if (!c.Told.empty())
            expected.push_back(c.Told);
        EXPECT_EQ(link.Told, expected) << c.Told;
    }
}

TEST(Actions, LinksAndActionsOutliveEachOther)
{
    // Held by a raw pointer because the action must die in the middle of the test, while the
    // second link still points to it.
    auto* action = new TCustomAction(nullptr);
    auto link = std::make_unique<TRecordingLink>();
    link->SetAction(action);
    TRecordingLink second;
    second.SetAction(action);
    EXPECT_EQ(action->ClientCount(), 2);
    link.reset();
    EXPECT_EQ(action->ClientCount(), 1);
    action->SetCaption("x"); // only the living link is told
    EXPECT_EQ(second.Told, (std::vector<std::string>{"Caption >x"}));
    delete action;
    // Deleting the action clears the pointer in its links; from then on Execute and Update report
    // false instead of reaching freed memory.
    EXPECT_EQ(second.Action(), nullptr);
    EXPECT_FALSE(second.Execute());
    EXPECT_FALSE(second.Update());
}

TEST(Actions, DoHintMayChangeOrRefuseTheHint)
{
    TCustomAction action(nullptr);
    std::string hint = "ア|long";
    EXPECT_TRUE(action.DoHint(hint));
    EXPECT_EQ(hint, "ア|long");
    // The text is passed by reference and keeps its change between calls. It starts with 7 bytes:
    // the first call makes 8 and may show, the second makes 9 and is refused, although the hint
    // has grown again.
    action.SetOnHint([](std::string& Text, bool& CanShow) {
        Text += "!";
        CanShow = Text.size() < 9; // bytes: ア is two
    });
    EXPECT_TRUE(action.DoHint(hint));
    EXPECT_EQ(hint, "ア|long!");
    EXPECT_FALSE(action.DoHint(hint));
}

TEST(Actions, ExecuteRunsOnExecuteElseOffersTheActionToTheApplicationsHooks)
{
    TCustomAction action(nullptr);
    action.SetHint("h");
    {
        // The inner scope removes this hook before the unanswered one is set, so the two never see
        // the same action.
        TActionHook hook(true);
        EXPECT_TRUE(action.Execute());
        EXPECT_EQ(hook.Seen, (std::vector<std::string>{"TCustomAction:h"}));
        int runs = 0;
        action.SetOnExecute([&](TObject* Sender) {
            EXPECT_EQ(Sender, &action);
            ++runs;
        });
        EXPECT_TRUE(action.Execute());
        EXPECT_EQ(runs, 1);
        EXPECT_EQ(hook.Seen.size(), 1u); // not offered
    }
    // Without a handler the action is offered to the hooks again. This time the hook records it
    // but does not answer, so Execute returns false.
    action.SetOnExecute(nullptr);
    TActionHook unanswered;
    EXPECT_FALSE(action.Execute());
    EXPECT_EQ(unanswered.Seen.size(), 1u);
    int updates = 0;
    EXPECT_FALSE(action.Update());
    action.SetOnUpdate([&](TObject*) { ++updates; });
    EXPECT_TRUE(action.Update());
    EXPECT_EQ(updates, 1);
}

TEST(Actions, AssignCopiesOneActionIntoAnother)
{
    TCustomAction source(nullptr), dest(nullptr);
    source.SetCaption("保存(&S)");
    source.SetHint("保存|ファイルを保存");
    source.SetEnabled(false);
    source.SetImageIndex(4);
    source.SetShortCut(scCtrl | 'S');
    int runs = 0;
    source.SetOnExecute([&](TObject*) { ++runs; });
    dest.Assign(&source);
    EXPECT_EQ(dest.Caption(), "保存(&S)");
    EXPECT_EQ(dest.Hint(), "保存|ファイルを保存");
    EXPECT_FALSE(dest.Enabled());
    EXPECT_EQ(dest.ImageIndex(), 4);
    EXPECT_EQ(dest.ShortCut(), scCtrl | 'S');
    // The copy takes the OnExecute handler along, so running dest counts up the variable that the
    // source's handler captured.
    dest.Execute();
    EXPECT_EQ(runs, 1);
    // A plain component has no action values to copy, and Assign throws instead of ignoring it.
    TComponent other(nullptr);
    EXPECT_THROW(dest.Assign(&other), Exception);
}

TEST(ControlAction, TheControlFollowsTheActionWhileItShowsTheActionsValues)
{
    TForm* host = harness::HostForm();
    auto edit = std::make_unique<TEdit>(host);
    edit->SetParent(host);
    TCustomAction action(nullptr);
    action.SetCaption("名前");
    action.SetHint("名前|名前を入れる");
    action.SetEnabled(false);
    edit->SetAction(&action);
    EXPECT_EQ(edit->Action(), &action);
    // The caption arrives as the edit's text. It is checked in the control and in the window
    // itself, since the two could differ.
    EXPECT_EQ(edit->Text(), "名前");
    EXPECT_EQ(harness::WindowText(edit->Handle()), "名前");
    EXPECT_EQ(edit->Hint(), "名前|名前を入れる");
    EXPECT_FALSE(edit->Enabled());

    action.SetCaption("住所");
    action.SetEnabled(true);
    EXPECT_EQ(edit->Text(), "住所");
    EXPECT_TRUE(edit->Enabled());
    // A hint set by hand is no longer linked; the caption still is.
    edit->SetHint("own");
    action.SetHint("x|y");
    action.SetCaption("電話");
    EXPECT_EQ(edit->Hint(), "own");
    EXPECT_EQ(edit->Text(), "電話");

    int updates = 0;
    action.SetOnUpdate([&](TObject*) { ++updates; });
    // InitiateAction runs the action's OnUpdate. Once the action is taken away its client count is
    // 0 and the same call leaves the counter at 1.
    edit->InitiateAction();
    EXPECT_EQ(updates, 1);
    edit->SetAction(nullptr);
    EXPECT_EQ(action.ClientCount(), 0);
    edit->InitiateAction();
    EXPECT_EQ(updates, 1);
}

TEST(ControlAction, ALoadingActionFillsOnlyDefaultsAndAFreedActionLeavesTheControl)
{
    TControl control(nullptr);
    control.SetText("mine");
    // An empty hint counts as the default, so the loading action may fill it, whereas the text
    // "mine" is the control's own and stays.
    control.SetHint("");
    auto* action = new TCustomAction(nullptr);
    action->SetCaption("its");
    action->SetHint("its hint");
    action->SetVisible(false);
    // Loading has to begin before SetAction, because the rule of filling only defaults is applied
    // while the action is being attached.
    action->BeginLoading();
    control.SetAction(action);
    EXPECT_EQ(control.Text(), "mine");
    EXPECT_EQ(control.Hint(), "its hint");
    EXPECT_FALSE(control.Visible());
    delete action;
    EXPECT_EQ(control.Action(), nullptr);
    control.InitiateAction(); // nothing to reach
}

TEST(ApplicationHint, AChangeExecutesAHintActionCarryingItUnlessOnHintTakesIt)
{
    HintReset reset;
    TActionHook hook;
    // Three calls give two actions: the repeated text is no change and sends nothing, while going
    // back to empty is a change and sends an action with an empty hint.
    Application->SetHint("ソ表|long");
    Application->SetHint("ソ表|long");
    Application->SetHint("");
    EXPECT_EQ(hook.Seen, (std::vector<std::string>{"THintAction:ソ表|long", "THintAction:"}));
    int heard = 0;
    Application->SetOnHint([&](TObject* Sender) {
        EXPECT_EQ(Sender, Application);
        ++heard;
    });
    Application->SetHint("next");
    // The handler refers to the local counter. Left in place, it would be saved and put back by
    // HintReset, which runs after the counter is gone.
    Application->SetOnHint(nullptr);
    EXPECT_EQ(heard, 1);
    EXPECT_EQ(hook.Seen.size(), 2u);
    EXPECT_EQ(Application->Hint(), "next");
}

TEST(ApplicationHint, LongHintIsCutAtTheFirstBarCharacter)
{
    // Only the first bar cuts, so "a|b|c" keeps its second one, and a text without a bar comes
    // back whole. A search by bytes would find 7C inside ポ and cut ポイント down to イント.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"short|long", "long"},
        {"no bar", "no bar"},
        {"|", ""},
        {"a|b|c", "b|c"},
        {"ポ|ソ表", "ソ表"},   // ポ is 83 7C: its trail byte is no bar
        {"ポイント", "ポイント"},
        {"", ""},
    };
    for (const auto& [hint, expected] : cases)
        EXPECT_EQ(GetLongHint(hint), expected) << hint;
}

TEST(ApplicationIdle, TheHintFollowsTheControlUnderTheMouseAndVisibleControlsUpdateTheirActions)
{
    HintReset reset;
    TForm* host = harness::HostForm();
    auto panel = std::make_unique<TEdit>(host);
    panel->SetParent(host);
    panel->SetBounds(10, 10, 100, 24);
    auto inner = std::make_unique<TEdit>(host);
    inner->SetParent(host);
    inner->SetBounds(10, 40, 100, 24);
    panel->SetHint("ポ|ソ表のヒント");

    TCustomAction shown(nullptr), hidden(nullptr);
    int shownUpdates = 0, hiddenUpdates = 0;
    shown.SetOnUpdate([&](TObject*) { ++shownUpdates; });
    hidden.SetOnUpdate([&](TObject*) { ++hiddenUpdates; });
    inner->SetAction(&shown);
    auto hiddenEdit = std::make_unique<TEdit>(host);
    hiddenEdit->SetParent(host);
    hiddenEdit->SetAction(&hidden);
    hiddenEdit->SetVisible(false);

    // SendMessageA calls the window procedure directly, so MouseControl is already set when the
    // next line reads it, without pumping messages.
    SendMessageA(panel->Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
    EXPECT_EQ(Application->MouseControl(), panel.get());
    harness::RunIdleStep();
    EXPECT_EQ(Application->Hint(), "ソ表のヒント");
    // A lower bound only, as the number of updates in one idle step is not fixed here; the hidden
    // edit's action must get none at all.
    EXPECT_GE(shownUpdates, 1);
    EXPECT_EQ(hiddenUpdates, 0);

    // A control without a hint: its parent's (the form has none), then nothing.
    SendMessageA(inner->Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
    host->SetHint("フォーム|form's own");
    harness::RunIdleStep();
    EXPECT_EQ(Application->Hint(), "form's own");
    host->SetHint("");
    // Freeing the control under the mouse must clear MouseControl, or the next idle step would ask
    // a dead control for its hint.
    inner.reset();
    EXPECT_EQ(Application->MouseControl(), nullptr);
    harness::RunIdleStep();
    EXPECT_EQ(Application->Hint(), "");
}

TEST(ApplicationDialog, QueuedMessagesAreOfferedToTheDialogWindow)
{
    // A system dialog with two edits: Tab moves the focus only when IsDialogMessage sees it.
    HWND dialog = CreateWindowExA(WS_EX_CONTROLPARENT, "#32770", "dialog", WS_POPUP | WS_VISIBLE, 50, 50, 200, 100,
                                  nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(dialog, nullptr);
    // Both edits need WS_TABSTOP, since Tab in a dialog moves only to controls that carry it.
    HWND first = CreateWindowExA(0, "EDIT", "", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 5, 5, 80, 20, dialog, nullptr,
                                 GetModuleHandleA(nullptr), nullptr);
    HWND second = CreateWindowExA(0, "EDIT", "", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 5, 40, 80, 20, dialog, nullptr,
                                  GetModuleHandleA(nullptr), nullptr);
    SetForegroundWindow(dialog);
    harness::Pump();
    // The pass without a dialog comes first and shows that Tab alone leaves the focus on the first
    // edit. The cast gives both list elements the type HWND, without which the list's type could
    // not be deduced.
    for (HWND dialogHandle : {static_cast<HWND>(nullptr), dialog}) {
        Application->SetDialogHandle(dialogHandle);
        // Each pass starts from the first edit again, so the result does not depend on where the
        // last Tab went.
        SetFocus(first);
        harness::PressKey(first, VK_TAB);
        EXPECT_EQ(GetFocus(), dialogHandle ? second : first);
    }
    // Cleared before the window is destroyed, so that the application's loop does not keep the
    // handle of a dead dialog. Destroying the dialog takes its two child edits with it.
    Application->SetDialogHandle(nullptr);
    DestroyWindow(dialog);
}
