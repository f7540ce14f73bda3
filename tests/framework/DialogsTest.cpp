// The common colour and font dialogs (answered from the dialog hook), message boxes and the
// application's activation events.
#include "framework/Dialogs.h"
#include "framework/Forms.h"

#include <gtest/gtest.h>

namespace {

// Clears both hooks however the test ends. The message box hook refers to a local string of its
// test and must not be called after that.
struct HookGuard
{
    ~HookGuard()
    {
        SetCommonDialogHook(nullptr);
        SetMessageBoxHook(nullptr);
    }
};

// Makes the next dialogs close as if Button had been pressed. The message is posted, not sent, so
// the hook returns before the dialog handles it. Button is captured by value because the hook is
// called after this function has returned. The answer stays in force until the next call replaces
// it.
void Answer(WPARAM Button)
{
    SetCommonDialogHook([Button](HWND dialog) { PostMessageA(dialog, WM_COMMAND, Button, 0); });
}

} // namespace

TEST(Dialogs, ColorDialogReturnsTheChosenColourOnlyOnOk)
{
    HookGuard guard;
    TColorDialog dialog(nullptr);
    dialog.SetFullOpen(true);
    dialog.SetColor(0x6FFB8A);
    Answer(IDOK);
    EXPECT_TRUE(dialog.Execute());
    EXPECT_EQ(dialog.Color(), 0x6FFB8A);
    Answer(IDCANCEL);
    EXPECT_FALSE(dialog.Execute());
    EXPECT_EQ(dialog.Color(), 0x6FFB8A);
}

TEST(Dialogs, FontDialogChangesTheFontOnlyOnOk)
{
    HookGuard guard;
    TFontDialog dialog(nullptr);
    dialog.SetFixedPitchOnly(true);
    // Declared after the dialog, so it is destroyed before it.
    TFont font;
    font.SetName("Courier New");
    font.SetSize(12);
    dialog.SetFont(&font);
    Answer(IDOK);
    // Which face and size OK returns depends on the installed fonts; Cancel changes nothing.
    EXPECT_TRUE(dialog.Execute());
    EXPECT_FALSE(dialog.Font()->Name().empty());
    EXPECT_GT(dialog.Font()->Size(), 0);
    Answer(IDCANCEL);
    // OK may have returned another face or size, so known values are set again before Cancel is
    // tried.
    dialog.Font()->SetName("Courier New");
    dialog.Font()->SetSize(9);
    EXPECT_FALSE(dialog.Execute());
    EXPECT_EQ(dialog.Font()->Name(), "Courier New");
    EXPECT_EQ(dialog.Font()->Size(), 9);
}

TEST(Dialogs, MessageBoxesCanBeAnswered)
{
    HookGuard guard;
    std::string seen;
    // The hook's result becomes the result of the message box: a Yes/No box gets IDNO, any other
    // gets IDOK.
    SetMessageBoxHook([&](const std::string& text, const std::string& caption, UINT flags) {
        seen = caption + "|" + text;
        return (flags & MB_YESNO) ? IDNO : IDOK;
    });
    EXPECT_EQ(ShowMessageBox("Continue?", "Title", MB_YESNO), IDNO);
    EXPECT_EQ(seen, "Title|Continue?");
    ShowMessage("Done");
    // ShowMessage takes no caption and uses the application's title.
    EXPECT_EQ(seen, Application->Title() + "|Done");
}

TEST(Application, ActivationEventsFollowWmActivateApp)
{
    std::vector<bool> events;
    Application->SetOnActivate([&](TObject* s) {
        EXPECT_EQ(s, Application);
        events.push_back(true);
    });
    Application->SetOnDeactivate([&](TObject*) { events.push_back(false); });
    // SendMessage returns only after the message has been handled, so the state and the events can
    // be checked at once.
    SendMessageA(Application->Handle(), WM_ACTIVATEAPP, TRUE, 0);
    EXPECT_TRUE(Application->Active());
    SendMessageA(Application->Handle(), WM_ACTIVATEAPP, FALSE, 0);
    EXPECT_FALSE(Application->Active());
    // The handlers refer to the local vector, so they are removed before it goes away. The message
    // that follows leaves the application active again, and the list must still hold just two
    // events.
    Application->SetOnActivate(nullptr);
    Application->SetOnDeactivate(nullptr);
    SendMessageA(Application->Handle(), WM_ACTIVATEAPP, TRUE, 0);
    EXPECT_EQ(events, (std::vector<bool>{true, false}));
}
