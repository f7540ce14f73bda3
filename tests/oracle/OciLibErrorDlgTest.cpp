// The error dialog on real windows: installed by a database that is not silent, shown from
// inside a modal loop for a server error of three messages, paged, toggled, resized, painted on
// both roads, and the exceptions it passes on.
#include "OciDatabaseFixture.h"

#include "oracle/OciLibErrorDlg.h"
#include "oracle/OciLibWrapper.h"
#include "ui/theme/Thm.h"
#include "ui/theme/ThmDefaultTheme.h"
#include "ui/theme/ThmDkPanels.h"
#include "ui/theme/ThmStartup.h"
#include "ui/theme/ThmThemes.h"
#include "ui/theme/TovikThmEdit.h"
#include "ui/theme/TovikThmMemo.h"
#include "ui/theme/ThmTovikLabel.h"

#include "WindowHarness.h"

#include <functional>

namespace errordlg {

RECT ClientOf(TWinControl* Control)
{
    RECT r;
    GetClientRect(Control->Handle(), &r);
    return r;
}

// The visible top-level windows of this thread captioned Caption.
int WindowsCaptioned(const std::string& Caption)
{
    // Carries the caption in and the count out through the LPARAM: a lambda that captures nothing
    // is what converts to the callback pointer EnumThreadWindows takes.
    struct Search
    {
        std::string Caption;
        int Found = 0;
    } search{Caption};
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND Wnd, LPARAM Data) -> BOOL {
            auto* s = reinterpret_cast<Search*>(Data);
            s->Found += IsWindowVisible(Wnd) && harness::WindowText(Wnd) == s->Caption;
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.Found;
}

// Answers this thread's shown message box with OK; its text, or "" when none is shown.
std::string AnswerMessageBox()
{
    HWND box = nullptr;
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND Wnd, LPARAM Data) -> BOOL {
            if (harness::ClassName(Wnd) == "#32770" && IsWindowVisible(Wnd)) {
                *reinterpret_cast<HWND*>(Data) = Wnd;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&box));
    if (!box)
        return "";
    std::string text;
    // The text sits in Static children, and their texts are joined with no separator, so tests
    // search the result for a phrase instead of comparing it whole.
    for (HWND s : harness::ChildrenOfClass(box, "Static"))
        text += harness::WindowText(s);
    // Posted, not sent: the text is already read, and the box closes only when its own modal loop
    // takes the message, after this function has returned.
    PostMessageA(box, WM_COMMAND, IDOK, 0);
    return text;
}

void TakeRoad(bool Classic)
{
    // The switch is the opposite of Classic, and the theme change is then sent, not posted, so the
    // manager's window has handled it when TakeRoad returns.
    ThemeManager->SetVisualStylesSwitch(!Classic);
    SendMessageA(ThemeManager->Handle(), WM_THEMECHANGED, 0, 0);
}

// Each test runs with a fresh themed layer and installed dialog. WithDialog drives it: a failing
// call blocks in the modal loop while the action, running inside that loop, inspects the form and
// has to close it.
class OciErrorDialog : public OciDatabase
{
protected:
    void SetUp() override
    {
        // Base fixture first, then the layer, then the dialog; TearDown undoes them in reverse, so
        // the dialog goes while the layer it is drawn with still stands.
        OciDatabase::SetUp();
        StartThemedLayer();
        InstallOciLibErrorDialog();
    }
    void TearDown() override
    {
        // This also runs after a test that uninstalled the dialog itself, so a second uninstall
        // has to be accepted. The hook is cleared too, because a test that ends early can leave
        // its own in place.
        UninstallErrorDialog();
        SetOciLibErrorShowHook(nullptr);
        StopThemedLayer();
        OciDatabase::TearDown();
    }

    // A database that is not silent, connected: its connect installs the dialog.
    TOCIDatabase* Connected(const std::string& ConnectString = "SCOTT/TIGER@ORCL",
                            const std::string& Name = "OCIDatabase1")
    {
        // The prompt is switched off and the connect string set before Open, so connecting needs
        // no user. Open throws on a refused login, and then no pointer is returned.
        TOCIDatabase* database = NewDatabase(Name);
        database->SetLoginPrompt(false);
        database->SetConnectString(ConnectString);
        database->Open();
        return database;
    }

    // Runs Fn as a window procedure would, with Action running inside the modal loop that the
    // error opens. False when Action never ran.
    static bool WithDialog(const std::function<void()>& Fn, const std::function<void()>& Action)
    {
        // Tells only that the action ran, not that the error dialog was what opened, so the tests
        // check visibility or the box text themselves.
        bool ran = false;
        harness::LoopAction act([&] {
            ran = true;
            harness::Pump();
            Action();
        });
        // Posted before Fn starts, because Fn does not return until the modal loop ends; the loop
        // itself picks the action up.
        act.Post();
        // The boundary catches what Fn throws and hands it to the application's exception
        // handling, which is where the dialog is installed.
        CallAtBoundary(nullptr, Fn);
        // Drains the queue while act, ran and the caller's Action still exist, since the posted
        // work refers to them.
        harness::Pump();
        return ran;
    }

    static void ClickOn(TWinControl* Control)
    {
        harness::Click(Control->Handle(), 5, 5);
        harness::Pump();
    }

    std::function<void()> FailingQuery(TOCIDatabase* Database)
    {
        // Returns the work without doing it, so the fault is armed again on each call. The
        // statement is valid; the error comes from the injected result with codes 1, 1400 and
        // 2291, which become the three pages.
        return [Database] {
            Standin("fault OCIStmtExecute -1 1,1400,2291");
            Database->ExecImmediate("select 1 from dual");
        };
    }
};

TEST_F(OciErrorDialog, ShowsPagesAndTogglesAServerErrorOfThreeMessages)
{
    TOCIDatabase* database = Connected();
    TOciLibErrorFrm* f = OciLibErrorFrm();
    ASSERT_NE(f, nullptr);
    const int okLeft = f->OKBtn->Left(), detailsLeft = f->DetailsBtn->Left();
    const int objectWidth = f->ServerObject->Width(), textWidth = f->DbMessageText->Width();
    // A failed ASSERT inside the lambda returns from the lambda only, so the test would go on;
    // this flag shows that the checks ran to their end.
    bool checked = false;
    EXPECT_TRUE(WithDialog(FailingQuery(database), [&] {
        ASSERT_TRUE(IsWindowVisible(f->Handle()));
        ASSERT_NE(f->Error(), nullptr);
        EXPECT_EQ(harness::WindowText(f->Handle()), "OracleErrorMessage");
        EXPECT_EQ(GetWindowLongA(f->Handle(), GWL_STYLE) & WS_SYSMENU, 0);
        EXPECT_NE(GetWindowLongA(f->Handle(), GWL_EXSTYLE) & WS_EX_TOPMOST, 0);
        RECT client = ClientOf(f);
        EXPECT_EQ(client.right, 438);
        EXPECT_EQ(client.bottom, 148);
        RECT window;
        GetWindowRect(f->Handle(), &window);
        // One pixel is allowed because halving the sum of two edges, and halving the screen size,
        // can each drop a fraction.
        EXPECT_LE(std::abs((window.left + window.right) / 2 - GetSystemMetrics(SM_CXSCREEN) / 2), 1);
        EXPECT_LE(std::abs((window.top + window.bottom) / 2 - GetSystemMetrics(SM_CYSCREEN) / 2), 1);
        EXPECT_EQ(f->ErrorText->Caption(), f->Error()->Message());
        EXPECT_EQ(f->DetailsBtn->Caption(), "詳細 >>");
        // The first showing moves nothing.
        EXPECT_EQ(f->OKBtn->Left(), okLeft);
        EXPECT_EQ(f->DetailsBtn->Left(), detailsLeft);
        EXPECT_EQ(f->ServerObject->Width(), objectWidth);

        ClickOn(f->DetailsBtn);
        client = ClientOf(f);
        EXPECT_EQ(client.right, 438);
        EXPECT_EQ(client.bottom, 254);
        EXPECT_EQ(f->DetailsBtn->Caption(), "<< 詳細");
        // Codes are padded to five digits: 1 is shown as 00001 and 1400 as 01400.
        EXPECT_EQ(f->NativeResult->Text(), "00001");
        EXPECT_EQ(f->DbMessageText->Text(), f->Error()->Errors(0).Message());
        EXPECT_FALSE(f->BackBtn->Enabled());
        EXPECT_TRUE(f->NextBtn->Enabled());
        ClickOn(f->NextBtn);
        EXPECT_EQ(f->NativeResult->Text(), "01400");
        EXPECT_TRUE(f->BackBtn->Enabled());
        EXPECT_TRUE(f->NextBtn->Enabled());
        ClickOn(f->NextBtn);
        EXPECT_EQ(f->NativeResult->Text(), "02291");
        EXPECT_FALSE(f->NextBtn->Enabled());
        ClickOn(f->BackBtn);
        EXPECT_EQ(f->NativeResult->Text(), "01400");
        EXPECT_TRUE(IsWindowVisible(f->Handle())); // paging never closes

        // Wider by 40: the right-anchored buttons move, the fields grow.
        f->SetClientWidth(478);
        harness::Pump();
        EXPECT_EQ(f->OKBtn->Left(), okLeft + 40);
        EXPECT_EQ(f->DetailsBtn->Left(), detailsLeft + 40);
        EXPECT_EQ(f->ServerObject->Width(), objectWidth + 40);
        EXPECT_EQ(f->DbMessageText->Width(), textWidth + 40);
        f->SetClientWidth(438);
        harness::Pump();
        EXPECT_EQ(f->OKBtn->Left(), okLeft);
        EXPECT_EQ(f->ServerObject->Width(), objectWidth);

        // While it is open, another server error and any other exception go to the recorder.
        const size_t reported = Reported.size();
        CallAtBoundary(nullptr, [] { throw EOCINativeError("ORA-00942: table or view does not exist"); });
        CallAtBoundary(nullptr, [] { throw Exception("plain failure"); });
        ASSERT_EQ(Reported.size(), reported + 2);
        EXPECT_EQ(Reported[reported], "ORA-00942: table or view does not exist");
        EXPECT_EQ(Reported[reported + 1], "plain failure");
        EXPECT_EQ(WindowsCaptioned("OracleErrorMessage"), 1);

        // Repainting the expanded dialog keeps the GDI objects (after a first repaint, which
        // may make what the layer caches).
        RedrawWindow(f->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
        const int before = harness::GdiObjectCount();
        // One object lost per repaint would raise the count by 500, so even a small leak shows in
        // the comparison.
        for (int i = 0; i < 500; ++i)
            RedrawWindow(f->Handle(), nullptr, nullptr,
                         RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
        EXPECT_EQ(harness::GdiObjectCount(), before);

        ClickOn(f->DetailsBtn);
        EXPECT_EQ(ClientOf(f).bottom, 148);
        EXPECT_EQ(f->DetailsBtn->Caption(), "詳細 >>");
        checked = true;
        ClickOn(f->OKBtn);
    }));
    EXPECT_TRUE(checked);
    EXPECT_EQ(f->ModalResult(), mrOk);
    // The form lets go of the error once the loop ends, and it is hidden, not destroyed, so f can
    // be used for the next showing.
    EXPECT_EQ(f->Error(), nullptr);
    EXPECT_FALSE(IsWindowVisible(f->Handle()));

    // The next server error shows the dialog again.
    bool again = false;
    EXPECT_TRUE(WithDialog(FailingQuery(database), [&] {
        again = IsWindowVisible(f->Handle()) && f->Error() != nullptr;
        ClickOn(f->OKBtn);
    }));
    EXPECT_TRUE(again);
}

TEST_F(OciErrorDialog, ServerObjectAndPaddedCodesOfRealErrors)
{
    TOCIDatabase* database = Connected();
    // The key constraint is given a name so that the object reported with the error has a
    // predictable one, ERRDLG_PK, shown with its schema in front.
    database->ExecImmediate("create table ERRDLG (N number, constraint ERRDLG_PK primary key (N))");
    database->ExecImmediate("insert into ERRDLG values (1)");
    TOciLibErrorFrm* f = OciLibErrorFrm();
    // Values are copied out while the dialog is open and compared after it closes, so a mismatch
    // can't keep it open.
    std::string object, code, login;
    EXPECT_TRUE(WithDialog([database] { database->ExecImmediate("insert into ERRDLG values (1)"); }, [&] {
        ClickOn(f->DetailsBtn);
        code = f->NativeResult->Text();
        object = f->ServerObject->Text();
        ClickOn(f->OKBtn);
    }));
    EXPECT_EQ(code, "00001");
    EXPECT_EQ(object, "SCOTT.ERRDLG_PK");
    // The details stay open for the next error: a wrong password on a second database.
    EXPECT_TRUE(WithDialog([this] { Connected("SCOTT/WRONG@ORCL", "OCIDatabase2"); }, [&] {
        // No click on DetailsBtn here: it would collapse the part being read. 1017, the refused
        // login, is padded to 01017.
        login = f->NativeResult->Text();
        ClickOn(f->OKBtn);
    }));
    EXPECT_EQ(login, "01017");
}

TEST_F(OciErrorDialog, AShowThatFailsLeavesTheNextErrorToTheDialog)
{
    TOCIDatabase* database = Connected();
    TOciLibErrorFrm* f = OciLibErrorFrm();
    // Throws in place of the showing, so the failure of the dialog itself ends up in the
    // application's message box, inside whose loop the action then runs.
    SetOciLibErrorShowHook([] { throw Exception("cannot show"); });
    std::string box;
    EXPECT_TRUE(WithDialog(FailingQuery(database), [&] { box = AnswerMessageBox(); }));
    EXPECT_NE(box.find("cannot show"), std::string::npos) << box;
    EXPECT_EQ(f->Error(), nullptr);
    SetOciLibErrorShowHook(nullptr);
    bool shown = false;
    EXPECT_TRUE(WithDialog(FailingQuery(database), [&] {
        shown = IsWindowVisible(f->Handle()) != FALSE;
        ClickOn(f->OKBtn);
    }));
    EXPECT_TRUE(shown);

    // Uninstalling puts the recorder back.
    UninstallErrorDialog();
    EXPECT_EQ(OciLibErrorFrm(), nullptr);
    const size_t reported = Reported.size();
    CallAtBoundary(nullptr, [] { throw EOCINativeError("after"); });
    ASSERT_EQ(Reported.size(), reported + 1);
    EXPECT_EQ(Reported.back(), "after");
}

TEST_F(OciErrorDialog, WithoutAnEarlierHandlerOtherExceptionsGoToTheApplicationsBox)
{
    // Done before the connect, because the connect installs the dialog; it then finds no earlier
    // handler to pass exceptions on to.
    Application->SetOnException(nullptr);
    Connected();
    ASSERT_NE(OciLibErrorFrm(), nullptr);
    std::string box;
    EXPECT_TRUE(WithDialog([] { throw Exception("nobody handles this"); }, [&] { box = AnswerMessageBox(); }));
    EXPECT_NE(box.find("nobody handles this"), std::string::npos) << box;
    EXPECT_TRUE(Reported.empty());
}

TEST_F(OciErrorDialog, PixelsOnBothRoads)
{
    TOCIDatabase* database = Connected();
    TOciLibErrorFrm* f = OciLibErrorFrm();
    // Both passes use the same form, so each has to leave the dialog as it found it: collapsed and
    // closed.
    for (bool classic : {false, true}) {
        SCOPED_TRACE(classic ? "classic" : "visual styles");
        TakeRoad(classic);
        const std::string road = classic ? "classic" : "styles";
        EXPECT_TRUE(WithDialog(FailingQuery(database), [&] {
            TThmTheme* theme = ActiveTheme();
            auto collapsed = harness::CaptureWindow(f->Handle());
            harness::SavePng(*collapsed, "error-dialog-collapsed-" + road + ".png");
            ClickOn(f->DetailsBtn);
            harness::Settle(f->Handle());
            auto expanded = harness::CaptureWindow(f->Handle());
            harness::SavePng(*expanded, "error-dialog-expanded-" + road + ".png");

            const TColor panel = harness::Rgb(theme->ViewColorOf(0x1004));
            auto basic = harness::CaptureClient(f->IconPanel->Handle());
            EXPECT_EQ(basic->Pixel(basic->Width() - 3, basic->Height() - 3), panel);
            // The error icon's red.
            auto icon = harness::CaptureClient(f->IconImage->Handle());
            int red = 0;
            for (int y = 0; y < icon->Height(); ++y)
                for (int x = 0; x < icon->Width(); ++x) {
                    // A TColor keeps red in its low byte, then green, then blue: 0x0000FF passes
                    // the test, while white, 0xFFFFFF, fails it on green.
                    const TColor c = icon->Pixel(x, y);
                    red += (c & 0xFF) > 150 && ((c >> 8) & 0xFF) < 90 && ((c >> 16) & 0xFF) < 90;
                }
            EXPECT_GT(red, 20);
            // Label text in the item text colour on the panel's colour.
            auto label = harness::CaptureClient(f->NativeLabel->Handle());
            int text = 0;
            for (int y = 0; y < label->Height(); ++y)
                for (int x = 0; x < label->Width(); ++x)
                    text += label->Pixel(x, y) == harness::Rgb(clBtnText);
            EXPECT_GT(text, 10);
            EXPECT_EQ(label->Pixel(label->Width() - 1, label->Height() - 1), panel);
            // The idle flat OK button's edge in the panel's colour.
            auto ok = harness::CaptureClient(f->OKBtn->Handle());
            EXPECT_EQ(ok->Pixel(0, 0), panel);
            EXPECT_EQ(ok->Pixel(ok->Width() / 2, ok->Height() - 1), panel);
            // The disabled Back's caption: embossed (classic) or grey.
            auto back = harness::CaptureClient(f->BackBtn->Handle());
            int disabled = 0;
            for (int y = 0; y < back->Height(); ++y)
                for (int x = 0; x < back->Width(); ++x)
                    disabled += back->Pixel(x, y) == harness::Rgb(GetLabelTextColor(false, false)) ||
                                back->Pixel(x, y) == harness::Rgb(clBtnShadow) ||
                                back->Pixel(x, y) == harness::Rgb(clGrayText);
            EXPECT_GT(disabled, 5);
            // NativeResult's rings idle: the panel's colour outside the toolbar colour.
            auto idle = harness::CaptureWindow(f->NativeResult->Handle());
            // The window is captured with its non-client frame, so rows 0 and 1 are the two outer
            // rings, not the text area.
            EXPECT_EQ(idle->Pixel(idle->Width() / 2, 0), panel);
            EXPECT_EQ(idle->Pixel(idle->Width() / 2, 1),
                      harness::Rgb(dynamic_cast<TThmDefaultTheme*>(theme)->ToolbarColor()));
            SetFocus(f->NativeResult->Handle());
            harness::Pump();
            auto focused = harness::CaptureWindow(f->NativeResult->Handle());
            if (classic)
                EXPECT_EQ(focused->Pixel(0, 0), harness::Rgb(clBtnShadow));
            else
                EXPECT_NE(focused->Pixel(focused->Width() / 2, 1), idle->Pixel(idle->Width() / 2, 1));
            // The mouse over OK lights it; the focus puts a black rectangle two pixels in.
            POINT at{10, 10};
            ClientToScreen(f->OKBtn->Handle(), &at);
            SetCursorPos(at.x, at.y);
            SendMessageA(f->OKBtn->Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(10, 10));
            harness::Pump();
            // Captured hot but unfocused, to serve below as the face without the focus rectangle.
            auto hot = harness::CaptureClient(f->OKBtn->Handle());
            EXPECT_NE(hot->Pixel(0, 0), panel);
            f->OKBtn->SetFocus();
            harness::Pump();
            auto withFocus = harness::CaptureClient(f->OKBtn->Handle());
            // Its dots are the face inverted.
            int dots = 0;
            // Row 2 is compared column by column: a face pixel of 0xC0C0C0 counts as a dot when it
            // has turned into 0x3F3F3F.
            for (int x = 2; x < withFocus->Width() - 2; ++x)
                dots += withFocus->Pixel(x, 2) == (hot->Pixel(x, 2) ^ 0xFFFFFFu);
            // A focus rectangle is dotted, so about half the columns invert; with a width of 64,
            // 60 columns are tested and more than 20 must match, about 30 being expected.
            EXPECT_GT(dots, (withFocus->Width() - 4) / 3);

            // Collapses the details again, since the form remembers them; otherwise the click in
            // the next pass would close them instead of opening them.
            ClickOn(f->DetailsBtn);
            ClickOn(f->OKBtn);
        }));
    }
}

} // namespace errordlg
