// Wide captions and hints of actions: plain and wide actions, the write with its forced change
// as the action's clients see it, helpers, assignment and streaming.
#include "framework/ActnList.h"
#include "framework/Streaming.h"
#include "support/UniClasses.h"
#include "support/UniSysUtils.h"
#include "ui/unicode/UniActnList.h"
#include "ui/unicode/UniControls.h"
#include "ui/unicode/UniStdActns.h"

#include "UnicodeTestSupport.h"

#include <functional>
#include <memory>

namespace {

// Texts with characters outside code page 932, double-byte characters whose trail byte is a
// letter or a backslash (ア 83 41, ソ 83 5C, 表 95 5C), a pair of surrogates, and none.
const std::vector<std::wstring> WideTexts = {
    L"\uD55C\uAD6D\uC5B4", L"\u30A2\u8868\u30BD|\u00E9\u00A9", L"\U00020BB7 x", L"plain", L"",
};

// What a client of an action sees while it is told of a caption: the ANSI text told, the
// action's wide caption read then, the helper's previous caption and the new caption it is
// to show.
struct TSeen
{
    std::string Told;
    std::wstring Read, Previous, New;
    bool operator==(const TSeen&) const = default;
};

std::ostream& operator<<(std::ostream& Out, const TSeen& S)
{
    return Out << "{" << S.Told << " / " << UniWideToAnsi(S.Read) << " / " << UniWideToAnsi(S.Previous) << " / "
               << UniWideToAnsi(S.New) << "}";
}

class TCaptionClient : public TActionLink
{
public:
    std::vector<TSeen> Seen;
    std::function<void()> OnTold;

    void SetCaption(const std::string& Value) override
    {
        auto* action = CustomAction();
        Seen.push_back({Value, GetActionWideCaption(action), FindActionHelper(action)->PreviousCaption(),
                        GetActionNewCaption(action, UniAnsiToWide(Value))});
        if (OnTold)
            OnTold();
    }
};

} // namespace

TEST(WideActions, APlainActionAnswersAndTakesItsAnsiTexts)
{
    TCustomAction plain(nullptr);
    EXPECT_EQ(FindActionHelper(&plain), nullptr);
    for (const std::wstring& text : WideTexts) {
        SetActionWideCaption(&plain, text);
        SetActionWideHint(&plain, text + L"|h");
        EXPECT_EQ(plain.Caption(), UniWideToAnsi(text));
        EXPECT_EQ(plain.Hint(), UniWideToAnsi(text + L"|h"));
        EXPECT_EQ(GetActionWideCaption(&plain), UniAnsiToWide(UniWideToAnsi(text)));
        EXPECT_EQ(GetActionWideHint(&plain), UniAnsiToWide(UniWideToAnsi(text + L"|h")));
        EXPECT_EQ(GetActionNewCaption(&plain, text), text);
    }
    EXPECT_EQ(plain.ComponentCount(), 0);
    EXPECT_THROW(FindActionHelper(nullptr), EAssertionFailed);
}

TEST(WideActions, WideActionsKeepTextsOutsideCodePage932)
{
    TUniAction action(nullptr);
    TUniHintAction hintAction(nullptr);
    for (const std::wstring& text : WideTexts) {
        action.SetCaption(text);
        action.SetHint(text + L"|\uD55C");
        hintAction.SetHint(text);
        EXPECT_EQ(action.Caption(), text);
        EXPECT_EQ(action.Hint(), text + L"|\uD55C");
        EXPECT_EQ(hintAction.Hint(), text);
        EXPECT_EQ(static_cast<TCustomAction&>(action).Caption(), UniWideToAnsi(text));
        EXPECT_EQ(static_cast<TCustomAction&>(hintAction).Hint(), UniWideToAnsi(text));
    }
    // An ANSI caption set behind the wide one wins.
    static_cast<TCustomAction&>(action).SetCaption("ソ表");
    EXPECT_EQ(action.Caption(), L"\u30BD\u8868");
}

TEST(WideActions, ClientsAreToldTheOldTextAndShownTheNewOneWhole)
{
    struct Case
    {
        std::wstring From, To;
        std::vector<TSeen> Seen;
    };
    const std::vector<Case> cases = {
        // A plain change: told once, the wide caption read then is still the old one.
        {L"abc", L"\uD55Cx", {{"?x", L"abc", L"abc", L"\uD55Cx"}}},
        {L"\u30A2\u8868", L"\u30BD", {{"ソ", L"\u30A2\u8868", L"\u30A2\u8868", L"\u30BD"}}},
        // The same ANSI form: first the forced empty change, with an emptied previous caption.
        {L"\uD55C", L"\uAD6D", {{"", L"\uD55C", L"", L""}, {"?", L"", L"", L"\uAD6D"}}},
        {L"\uD55C\u30A2", L"\uC5B4\u30A2", {{"", L"\uD55C\u30A2", L"", L""}, {"?ア", L"", L"", L"\uC5B4\u30A2"}}},
        // Nothing changes: nobody is told.
        {L"\uD55C", L"\uD55C", {}},
    };
    for (const Case& c : cases) {
        TUniAction action(nullptr);
        action.SetCaption(c.From);
        TCaptionClient client;
        client.SetAction(&action);
        action.SetCaption(c.To);
        EXPECT_EQ(client.Seen, c.Seen) << UniWideToAnsi(c.From) << " > " << UniWideToAnsi(c.To);
        EXPECT_EQ(action.Caption(), c.To);
        EXPECT_FALSE(FindActionHelper(&action)->SettingCaption());
    }
}

TEST(WideActions, AFailingClientLeavesTheWriteEnded)
{
    TUniAction action(nullptr);
    TCaptionClient client;
    client.SetAction(&action);
    client.OnTold = [] { throw EConvertError("client failed"); };
    EXPECT_THROW(action.SetCaption(L"\uD55C"), EConvertError);
    TCustomActionHelper* helper = FindActionHelper(&action);
    EXPECT_FALSE(helper->SettingCaption());
    client.OnTold = nullptr;
    action.SetCaption(L"\uAD6D");
    EXPECT_EQ(action.Caption(), L"\uAD6D");
    EXPECT_EQ(client.Seen.back().New, L"\uAD6D");
}

TEST(WideActions, EachActionOwnsOneHelperForItsLife)
{
    TUniAction first(nullptr), second(nullptr);
    TUniHintAction third(nullptr);
    TCustomActionHelper* helper = FindActionHelper(&first);
    ASSERT_NE(helper, nullptr);
    EXPECT_EQ(helper->Action(), &first);
    EXPECT_EQ(helper->Owner(), &first);
    EXPECT_NE(FindActionHelper(&second), helper);
    EXPECT_NE(FindActionHelper(&third), helper);
    EXPECT_NE(FindActionHelper(&third), FindActionHelper(&second));
    for (int i = 0; i < 3; ++i) {
        first.SetCaption(L"\uD55C" + std::to_wstring(i));
        EXPECT_EQ(FindActionHelper(&first), helper);
    }
    EXPECT_EQ(first.ComponentCount(), 1);
}

TEST_F(UnicodeLibrary, AssignedTextsStayWideWhereTheActionIsWide)
{
    TUniAction source(nullptr);
    source.SetCaption(L"\uD55C\u30BD");
    source.SetHint(L"\u8868|\uD55C");
    TControl control(nullptr);
    control.SetText("?");
    control.SetHint("x|?");
    TWideControlHelper* store = FindControlHelper(&control, true);
    store->SetCaption(L"\uAD6D");
    store->SetHint(L"x|\uC5B4");

    TUniAction wide(nullptr);
    TCustomAction plain(nullptr);
    AssignWideTexts(&wide, &source);
    AssignWideTexts(&plain, &source);
    EXPECT_EQ(wide.Caption(), L"\uD55C\u30BD");
    EXPECT_EQ(wide.Hint(), L"\u8868|\uD55C");
    EXPECT_EQ(plain.Caption(), "?ソ");
    EXPECT_EQ(plain.Hint(), "表|?");
    AssignWideTexts(&wide, &control);
    AssignWideTexts(&plain, &control);
    EXPECT_EQ(wide.Caption(), L"\uAD6D");
    EXPECT_EQ(wide.Hint(), L"x|\uC5B4");
    EXPECT_EQ(plain.Caption(), "?");

    // Assign: the framework's copy, then the wide texts.
    TUniAction copy(nullptr);
    TUniHintAction hintCopy(nullptr);
    copy.Assign(&source);
    hintCopy.Assign(&source);
    EXPECT_EQ(copy.Caption(), L"\uD55C\u30BD");
    EXPECT_EQ(copy.Hint(), L"\u8868|\uD55C");
    EXPECT_EQ(hintCopy.Hint(), L"\u8868|\uD55C");
    EXPECT_THROW(copy.Assign(&control), Exception); // a control is no action's source
}

TEST(WideActions, AStreamedActionKeepsItsWideTexts)
{
    const bool saved = UniRuntimeWideStreaming;
    UniRuntimeWideStreaming = true;
    TUniAction written(nullptr), read(nullptr);
    written.SetCaption(L"\uD55C\uAD6D \u30A2\u8868\u30BD");
    written.SetHint(L"\u00E9|\U00020BB7");
    TMemoryStream stream;
    WriteComponent(&stream, &written);
    stream.SetPosition(0);
    ReadComponent(&stream, &read);
    EXPECT_EQ(read.Caption(), L"\uD55C\uAD6D \u30A2\u8868\u30BD");
    EXPECT_EQ(read.Hint(), L"\u00E9|\U00020BB7");
    TUniHintAction hintWritten(nullptr), hintRead(nullptr);
    hintWritten.SetHint(L"\uD55C|\u00FF");
    TMemoryStream hintStream;
    WriteComponent(&hintStream, &hintWritten);
    hintStream.SetPosition(0);
    ReadComponent(&hintStream, &hintRead);
    EXPECT_EQ(hintRead.Hint(), L"\uD55C|\u00FF");
    UniRuntimeWideStreaming = saved;
}
