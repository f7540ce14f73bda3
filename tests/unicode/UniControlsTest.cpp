// Wide text and hints of controls, their wide stores, and the library's counted start-up with
// its atoms.
#include "framework/StdCtrls.h"
#include "support/UniSysUtils.h"
#include "ui/unicode/UniControls.h"
#include "ui/unicode/UniForms.h"

#include "UnicodeTestSupport.h"

#include <memory>

namespace {

// A windowed control whose window is a Unicode EDIT, as the wide controls will make them.
class TUnicodeWindowControl : public TWinControl
{
public:
    using TWinControl::TWinControl;

protected:
    // The window is made with CreateWindowExW and stored in FHandle here, with no call to the base
    // class, so the control ends up on a Unicode window. It starts with empty text; the test puts
    // the text in later.
    void CreateWindowHandle(const TCreateParams& Params) override
    {
        FHandle = CreateWindowExW(0, L"EDIT", L"", Params.Style, Params.X, Params.Y, Params.Width, Params.Height,
                                  Params.WndParent, nullptr, GetModuleHandleW(nullptr), nullptr);
    }
};

} // namespace

using UniControlText = UnicodeLibrary;

// Five controls, one for each place the text can come from: a Unicode window, an ANSI window, the
// store of a windowed control that has no window yet, the store of a control that never has one,
// and the bare ANSI text.
TEST_F(UniControlText, WideTextComesFromTheUnicodeWindowTheStoreOrTheAnsiText)
{
    TForm* host = harness::HostForm();
    auto unicode = std::make_unique<TUnicodeWindowControl>(host);
    unicode->SetParent(host);
    // Written straight to the window, because the Korean characters have no form in code page 932
    // and would be lost on the way through the control's own ANSI text.
    SetWindowTextW(unicode->Handle(), L"\uD55C\uAD6D \u00E9");
    auto ansi = std::make_unique<TEdit>(host);
    ansi->SetParent(host);
    ansi->SetText("ア表ソ\\");
    TWinControl windowless(nullptr);
    windowless.SetText("?");
    // The ANSI text "?" set above is the code page 932 form of this caption, so the store and the
    // control agree until SetText changes one side.
    FindControlHelper(&windowless, true)->SetCaption(L"\uD55C");
    TControl plain(nullptr);
    plain.SetText("?x");
    FindControlHelper(&plain, true)->SetCaption(L"\uAD6Dx");
    TControl bare(nullptr);
    bare.SetText("表");

    EXPECT_EQ(GetControlWideText(unicode.get()), L"\uD55C\uAD6D \u00E9");
    EXPECT_EQ(GetControlWideText(ansi.get()), L"\u30A2\u8868\u30BD\\");
    EXPECT_EQ(GetControlWideText(&windowless), L"\uD55C");
    EXPECT_EQ(GetControlWideText(&plain), L"\uAD6Dx");
    EXPECT_EQ(GetControlWideText(&bare), L"\u8868");
    // An ANSI text set behind the store wins, with or without a window of its own.
    windowless.SetText("abc");
    plain.SetText("def");
    EXPECT_EQ(GetControlWideText(&windowless), L"abc");
    EXPECT_EQ(GetControlWideText(&plain), L"def");
    {
        TUnicodePlatform ansiOnly(false);
        // The text went to the window past the control, so without the wide functions none of it
        // is expected back. "abc" came through SetText and still reads.
        EXPECT_EQ(GetControlWideText(unicode.get()), L"");
        EXPECT_EQ(GetControlWideText(&windowless), L"abc");
    }
}

TEST_F(UniControlText, WideHintsAndTheNearestOneUpTheParentChain)
{
    auto panel = std::make_unique<TWinControl>(nullptr);
    panel->SetHint("?|??");
    FindControlHelper(panel.get(), true)->SetHint(L"\uD55C|\uD55C\uAD6D");
    auto* child = new TControl(nullptr);
    child->SetParent(panel.get());
    auto* grandchild = new TWinControl(nullptr);
    // Its parent is the panel, not child, so both controls sit one step below the panel. This one
    // has a hint of its own, which ends the search before the panel is asked.
    grandchild->SetParent(panel.get());
    grandchild->SetHint("ポ|ソ");

    EXPECT_EQ(GetControlWideHint(panel.get()), L"\uD55C|\uD55C\uAD6D");
    EXPECT_EQ(GetControlWideHint(child), L"");
    EXPECT_EQ(GetNearestWideHint(child), L"\uD55C|\uD55C\uAD6D");
    EXPECT_EQ(GetNearestWideHint(grandchild), L"\u30DD|\u30BD");
    EXPECT_EQ(GetNearestWideHint(nullptr), L"");
    {
        TUnicodePlatform ansiOnly(false);
        // With the wide functions off, the answer is the ANSI hint widened, although the store
        // still holds the Korean one.
        EXPECT_EQ(GetControlWideHint(panel.get()), L"?|??");
    }
    panel->SetHint("behind|it");
    EXPECT_EQ(GetNearestWideHint(child), L"behind|it");

    // The split is at the first bar: "a|b|c" would give "b|c". A hint without a bar is its own
    // long part, and a lone bar gives an empty one.
    const std::vector<std::pair<std::wstring, std::wstring>> parts = {
        {L"short|long", L"long"}, {L"\u30DD|\uD55C|x", L"\uD55C|x"}, {L"none", L"none"}, {L"|", L""}, {L"", L""},
    };
    for (const auto& [hint, part] : parts)
        EXPECT_EQ(GetLongHintPart(hint), part);
}

TEST_F(UniControlText, AStoreIsMadeOnDemandAndGoesWithItsControl)
{
    auto* control = new TControl(nullptr);
    // Asking with false never makes a store, so a control without one answers null.
    EXPECT_EQ(FindControlHelper(control, false), nullptr);
    TWideControlHelper* store = FindControlHelper(control, true);
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(store->Component(), control);
    EXPECT_EQ(FindControlHelper(control, false), store);
    delete control; // the store goes too (poisoned if reached)
    TControl other(nullptr);
    EXPECT_EQ(FindControlHelper(&other, false), nullptr);
}

TEST(UniLibraryStart, CountedStartsAndTheAtomsOfTheWindowProperties)
{
    const std::string ofs = ControlOfsAtomName();
    // The framework's windows hold their property under its name too, so that atom may be
    // there already; it must be as it was after the stop.
    const bool controlBefore = GlobalFindAtomA(ControlPropName) != 0;
    EXPECT_EQ(GlobalFindAtomA(ofs.c_str()), 0);
    TControl control(nullptr);
    // The library is not running yet: asking for a new store is an error, while merely looking for
    // one answers null.
    EXPECT_THROW(FindControlHelper(&control, true), EAssertionFailed);
    EXPECT_EQ(FindControlHelper(&control, false), nullptr);

    StartUnicodeLibrary();
    StartUnicodeLibrary();
    EXPECT_NE(GlobalFindAtomA(ControlPropName), 0);
    EXPECT_NE(GlobalFindAtomA(ofs.c_str()), 0);
    TUniApplication* first = UniApplication;
    // Two starts need two stops. After the first stop the application object must be the same one
    // and stores can still be made; the second stop frees the object and drops the atoms.
    StopUnicodeLibrary();
    EXPECT_EQ(UniApplication, first);
    EXPECT_NE(FindControlHelper(&control, true), nullptr);
    StopUnicodeLibrary();
    EXPECT_EQ(UniApplication, nullptr);
    EXPECT_EQ(GlobalFindAtomA(ofs.c_str()), 0);
    EXPECT_EQ(GlobalFindAtomA(ControlPropName) != 0, controlBefore);
    StopUnicodeLibrary(); // none running: nothing

    StartUnicodeLibrary();
    EXPECT_NE(GlobalFindAtomA(ofs.c_str()), 0);
    EXPECT_EQ(FindControlHelper(&control, false), nullptr); // the old store went with its list
    StopUnicodeLibrary();
}
