/*
 * Drives controls and forms through real windows and messages and checks what comes out as pixels,
 * bounds, keys, events and freeing order. A probe control fills itself with its colour and records
 * the bytes typed into it and its own end. The fixture lends each test the shared host form at a
 * fixed client size and frees the controls left on it afterwards. Tests that close or free a form
 * create one of their own instead.
 */
#include "framework/Controls.h"
#include "framework/Forms.h"

#include "WindowHarness.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// A control that fills itself with its colour and records what reaches it.
class TProbeControl : public TCustomControl
{
public:
    explicit TProbeControl(TComponent* owner, std::vector<std::string>* log = nullptr)
        : TCustomControl(owner), FLog(log)
    {
        // Opaque promises that the control covers its whole area, which Paint keeps by filling the
        // full client rectangle.
        SetControlStyle(ControlStyle() | csOpaque);
        // The control covers 10 to 59 across and 10 to 49 down in its parent. The pixel and bounds
        // checks below rely on these numbers.
        SetBounds(10, 10, 50, 40);
    }
    ~TProbeControl() override
    {
        // The log is optional. Where one is given it must outlive the control.
        if (FLog)
            FLog->push_back("free " + Name());
    }
    std::string ClassName() const override { return "TProbeControl"; }

    std::string Keys;
    std::vector<std::string>* FLog;
    bool ThrowOnPaint = false;

protected:
    void Paint() override
    {
        // Leaves Paint in the middle of a paint message, which lets a test follow an exception out
        // of a window procedure.
        if (ThrowOnPaint)
            throw EInvalidOperation("paint failed");
        Canvas()->Brush()->SetColor(Color());
        Canvas()->FillRect(ClientRect());
    }
    void KeyPress(char& Key) override
    {
        // One call brings one byte, so a double-byte character adds two entries.
        Keys.push_back(Key);
        TCustomControl::KeyPress(Key);
    }
};

// Tests put their controls on the form without an owner and need not free them, because TearDown
// does it, even after a failed assertion.
struct FormFixture : testing::Test
{
    void SetUp() override
    {
        form = harness::HostForm();
        // The alignment test computes its expected edges from this client area of 200 by 120.
        form->SetClientWidth(200);
        form->SetClientHeight(120);
    }
    void TearDown() override
    {
        // Deleting a control takes it off the form, so the count falls until the loop ends. Going
        // from the back leaves the indexes of the remaining controls alone.
        while (form->ControlCount() > 0)
            delete form->Controls(form->ControlCount() - 1);
        // A test's handler captures that test's local variables by reference, so it must not stay
        // installed after the test.
        Application->SetOnException(nullptr);
    }
    TForm* form = nullptr;
};

} // namespace

TEST_F(FormFixture, HandlesAreCreatedOnDemandFromAnAnsiClassPerControlClass)
{
    auto* probe = new TProbeControl(nullptr);
    probe->SetParent(form);
    form->Show();
    // Showing the form creates the windows of its children as well. The checks below need the
    // handle, hence the ASSERT.
    ASSERT_TRUE(probe->HandleAllocated());
    char name[64] = {};
    GetClassNameA(probe->Handle(), name, sizeof(name));
    EXPECT_STREQ(name, "TProbeControl");
    // An ANSI window receives characters as bytes of the code page, on which the double-byte test
    // depends.
    EXPECT_FALSE(IsWindowUnicode(probe->Handle()));
    EXPECT_EQ(GetParent(probe->Handle()), form->Handle());
    EXPECT_EQ(TWinControl::FindControl(probe->Handle()), probe);

    // Recreating destroys the window but keeps the control and its bounds. A handle stored earlier
    // is dead afterwards, so it has to be asked for again.
    HWND old = probe->Handle();
    probe->RecreateWnd();
    EXPECT_NE(probe->Handle(), old);
    EXPECT_FALSE(IsWindow(old));
    EXPECT_EQ(probe->Left(), 10);
    EXPECT_EQ(probe->Width(), 50);

    // Recreating a parent recreates its children inside the new window.
    auto* inner = new TProbeControl(nullptr);
    inner->SetParent(probe);
    // The parent already has a window, so setting it gives the child one at once.
    ASSERT_TRUE(inner->HandleAllocated());
    probe->RecreateWnd();
    EXPECT_TRUE(inner->HandleAllocated());
    EXPECT_EQ(GetParent(inner->Handle()), probe->Handle());
}

TEST_F(FormFixture, PostedDoubleBytePairArrivesAsTwoBytes)
{
    auto* probe = new TProbeControl(nullptr);
    probe->SetParent(form);
    form->Show();
    // The literal is split because a hex escape takes in every hex digit that follows, and "a"
    // would otherwise become part of the second byte.
    harness::TypeBytes(probe->Handle(), "\x88\xEA" "a");
    EXPECT_EQ(probe->Keys, "\x88\xEA" "a");
}

TEST_F(FormFixture, KeyPreviewLetsTheFormSwallowKeys)
{
    auto* probe = new TProbeControl(nullptr);
    probe->SetParent(form);
    std::vector<WORD> formKeys, controlKeys;
    form->SetKeyPreview(true);
    form->SetOnKeyDown([&](TObject*, WORD& key, TShiftState) {
        formKeys.push_back(key);
        // The key is passed by reference, and zero means it is used up: F5 stops at the form,
        // while the Down key goes on to the control.
        if (key == VK_F5)
            key = 0;
    });
    probe->SetOnKeyDown([&](TObject*, WORD& key, TShiftState) { controlKeys.push_back(key); });
    form->Show();
    harness::PressKey(probe->Handle(), VK_F5);
    harness::PressKey(probe->Handle(), VK_DOWN);
    EXPECT_EQ(formKeys, (std::vector<WORD>{VK_F5, VK_DOWN}));
    EXPECT_EQ(controlKeys, (std::vector<WORD>{VK_DOWN}));
}

TEST_F(FormFixture, ExceptionInAWindowProcedureGoesToTheApplication)
{
    auto* probe = new TProbeControl(nullptr);
    probe->SetParent(form);
    probe->ThrowOnPaint = true;
    std::string reported;
    // An exception must not unwind through the system code that called the window procedure. It is
    // caught there and handed to this handler, with the control whose message failed as the
    // sender.
    Application->SetOnException([&](TObject* sender, const Exception& e) {
        reported = e.ClassName() + ": " + e.Message();
        EXPECT_EQ(sender, probe);
    });
    form->Show();
    // Forces the pending paint now instead of waiting for the queue to run empty.
    UpdateWindow(probe->Handle());
    harness::Pump();
    EXPECT_EQ(reported, "EInvalidOperation: paint failed");
}

TEST_F(FormFixture, MouseMessagesReachTheVirtualsWithShiftState)
{
    auto* probe = new TProbeControl(nullptr);
    probe->SetParent(form);
    std::vector<std::string> events;
    // The button is printed as its number, 0 for the left one, and a press that belongs to a
    // double click gets a suffix.
    probe->SetOnMouseDown([&](TObject*, TMouseButton b, TShiftState s, int x, int y) {
        events.push_back("down " + std::to_string(b) + " " + std::to_string(x) + "," + std::to_string(y) +
                         ((s & ssDouble) ? " double" : ""));
    });
    probe->SetOnMouseUp([&](TObject*, TMouseButton, TShiftState, int, int) { events.push_back("up"); });
    probe->SetOnClick([&](TObject*) { events.push_back("click"); });
    probe->SetOnDblClick([&](TObject*) { events.push_back("dblclick"); });
    int wheelDown = 0;
    probe->SetOnMouseWheelDown([&](TObject*, TShiftState, POINT, bool& handled) {
        ++wheelDown;
        handled = true;
    });
    form->Show();
    harness::Click(probe->Handle(), 3, 4, true);
    // A double click brings two full clicks. The second press arrives as one double-click message,
    // which yields first "dblclick" and then a "down" with the double flag, and its release clicks
    // again.
    std::vector<std::string> expected{"down 0 3,4", "up", "click", "dblclick", "down 0 3,4 double", "up",
                                      "click"};
    EXPECT_EQ(events, expected);
    // One wheel notch is 120, and negative values turn downwards, so -240 calls the handler twice
    // from a single message.
    SendMessageA(probe->Handle(), WM_MOUSEWHEEL, MAKEWPARAM(0, -240), 0);
    EXPECT_EQ(wheelDown, 2);
    SendMessageA(probe->Handle(), WM_MOUSEWHEEL, MAKEWPARAM(0, -60), 0);
    SendMessageA(probe->Handle(), WM_MOUSEWHEEL, MAKEWPARAM(0, -60), 0);
    EXPECT_EQ(wheelDown, 3); // two half notches make one
}

TEST_F(FormFixture, AlignedChildrenShareTheClientArea)
{
    auto* top = new TProbeControl(nullptr);
    auto* left = new TProbeControl(nullptr);
    auto* client = new TProbeControl(nullptr);
    // Alignment decides the other dimension: a top control keeps its height and a left control its
    // width.
    top->SetHeight(20);
    left->SetWidth(30);
    top->SetAlign(alTop);
    left->SetAlign(alLeft);
    client->SetAlign(alClient);
    top->SetParent(form);
    left->SetParent(form);
    client->SetParent(form);
    form->Show();
    // The top control takes rows 0 to 20 over the full width of 200. The left one takes 30 columns
    // of what lies below, and the client control gets the remaining 170 by 100.
    RECT t = top->BoundsRect(), l = left->BoundsRect(), c = client->BoundsRect();
    EXPECT_EQ(t.left, 0);
    EXPECT_EQ(t.top, 0);
    EXPECT_EQ(t.right, 200);
    EXPECT_EQ(t.bottom, 20);
    EXPECT_EQ(l.top, 20);
    EXPECT_EQ(l.right, 30);
    EXPECT_EQ(l.bottom, 120);
    EXPECT_EQ(c.left, 30);
    EXPECT_EQ(c.top, 20);
    EXPECT_EQ(c.right, 200);
    EXPECT_EQ(c.bottom, 120);
    // Resizing the form aligns its children again: 150 less the 20 of the top control leaves 130.
    form->SetClientHeight(150);
    EXPECT_EQ(client->Height(), 130);
    // A hidden control gives up its strip, and the others move up into it.
    top->SetVisible(false);
    EXPECT_EQ(client->Top(), 0);
}

TEST_F(FormFixture, ParentColourAndFontFollowUntilSetOwn)
{
    auto* probe = new TProbeControl(nullptr);
    probe->SetParent(form);
    EXPECT_TRUE(probe->ParentColor());
    EXPECT_EQ(probe->Color(), clBtnFace);
    form->SetColor(clYellow);
    EXPECT_EQ(probe->Color(), clYellow);
    // The font object is changed in place, without a setter of the form, and the change must still
    // reach the children.
    form->Font()->SetSize(14);
    EXPECT_EQ(probe->Font()->Size(), 14);
    // Touching the control's own font ends the following, so the form's later size of 16 no longer
    // arrives.
    probe->Font()->SetSize(8);
    EXPECT_FALSE(probe->ParentFont());
    form->Font()->SetSize(16);
    EXPECT_EQ(probe->Font()->Size(), 8);
    // Setting a colour ends the following in the same way as for the font.
    probe->SetColor(clRed);
    form->SetColor(clBlue);
    EXPECT_EQ(probe->Color(), clRed);
}

// The two forms of the parent-colour notice: a colour carried in LParam (WParam 1) or the
// parent's own (WParam 0); a control with a colour of its own keeps it under both.
TEST_F(FormFixture, ParentColourNoticeCarriesAColourOrTakesTheParents)
{
    form->SetColor(clYellow);
    auto* follower = new TProbeControl(nullptr);
    follower->SetParent(form);
    auto* own = new TProbeControl(nullptr);
    own->SetParent(form);
    own->SetColor(clGreen);
    // The member called form is the WParam to send, not the fixture's form, and follows is the
    // colour expected afterwards. The third row sends blue with WParam 0, so blue is ignored and
    // the form's yellow is expected.
    const struct { const char* what; WPARAM form; TColor colour; TColor follows; } cases[] = {
        {"carried red", 1, clRed, clRed},
        {"carried system colour", 1, clHighlight, clHighlight},
        {"the parent's", 0, clBlue, clYellow},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        follower->SetColor(clBlue); // a colour of its own until the notice below
        // SetColor has switched the following off. Without switching it on again, the control
        // would ignore the notice just as the one with its own colour does.
        follower->SetParentColor(true);
        follower->Perform(CM_PARENTCOLORCHANGED, c.form, static_cast<LPARAM>(c.colour));
        own->Perform(CM_PARENTCOLORCHANGED, c.form, static_cast<LPARAM>(c.colour));
        EXPECT_EQ(follower->Color(), c.follows);
        // Taking a carried colour must not count as setting an own one, or the control would stop
        // following.
        EXPECT_TRUE(follower->ParentColor());
        EXPECT_EQ(own->Color(), clGreen);
        EXPECT_FALSE(own->ParentColor());
    }
}

// A windowed parent hears of each child inserted (after the child took its place and the
// parent's colour) and of each child removed (while it is still among the children).
TEST_F(FormFixture, ParentHearsOfChildrenInsertedAndRemoved)
{
    // Holds the state at the moment of the notice, since the list of children and the colour may
    // change right after it.
    struct TSeen
    {
        TControl* Child;
        LPARAM Inserting;
        bool Listed;
        TColor ChildColour;
    };
    class TListening : public TProbeControl
    {
    public:
        using TProbeControl::TProbeControl;
        std::vector<TSeen> Seen;

    protected:
        // Looks at the message before the base class handles it and then passes it on unchanged.
        void WndProc(TMessage& Message) override
        {
            if (Message.Msg == CM_CONTROLCHANGE) {
                // WParam carries the child's pointer, and LParam is 1 for an insertion and 0 for a
                // removal.
                auto* child = reinterpret_cast<TControl*>(Message.WParam);
                bool listed = false;
                for (int i = 0; i < ControlCount(); ++i)
                    listed = listed || Controls(i) == child;
                Seen.push_back({child, Message.LParam, listed, child->Color()});
            }
            TProbeControl::WndProc(Message);
        }
    };
    auto* parent = new TListening(nullptr);
    parent->SetParent(form);
    parent->SetColor(clAqua);
    auto* child = new TProbeControl(nullptr);
    child->SetParent(parent);
    ASSERT_EQ(parent->Seen.size(), 1u);
    EXPECT_EQ(parent->Seen[0].Child, child);
    EXPECT_EQ(parent->Seen[0].Inserting, 1);
    EXPECT_TRUE(parent->Seen[0].Listed);
    // The child already shows the parent's aqua inside the notice, so the colour was handed down
    // before it was sent.
    EXPECT_EQ(parent->Seen[0].ChildColour, clAqua);
    // Giving the child another parent removes it from the old one first. That notice comes while
    // the child is still listed, so a handler can still look it up.
    child->SetParent(form);
    ASSERT_EQ(parent->Seen.size(), 2u);
    EXPECT_EQ(parent->Seen[1].Child, child);
    EXPECT_EQ(parent->Seen[1].Inserting, 0);
    EXPECT_TRUE(parent->Seen[1].Listed);
    delete parent;
}

TEST_F(FormFixture, CapturedClientShowsWhatWasPainted)
{
    auto* probe = new TProbeControl(nullptr);
    probe->SetParent(form);
    probe->SetColor(clRed);
    form->Show();
    auto screen = harness::CaptureClient(form->Handle());
    // The form's picture uses the form's coordinates: (20, 20) falls inside the probe, and (5, 5)
    // lies left of and above it.
    EXPECT_EQ(screen->Pixel(20, 20), harness::Rgb(clRed));
    EXPECT_EQ(screen->Pixel(5, 5), harness::Rgb(clBtnFace));
    auto printed = harness::PrintClient(probe->Handle());
    // The probe's own picture starts at the probe's corner, so here (5, 5) is red.
    EXPECT_EQ(printed->Pixel(5, 5), harness::Rgb(clRed));
    // An empty result would mean that no file was written.
    EXPECT_FALSE(harness::SavePng(*screen, "ControlsTest.png").empty());
}

TEST(Forms, ParentFreesChildrenAndCloseHidesOrFrees)
{
    std::vector<std::string> log;
    auto* form = CreateForm<TForm>(nullptr);
    auto* panel = new TProbeControl(nullptr, &log); // not owned: freed as a child
    panel->SetName("panel");
    panel->SetParent(form);
    auto* inner = new TProbeControl(form, &log); // owned by the form, parented by the panel
    inner->SetName("inner");
    inner->SetParent(panel);
    form->Show();
    // Without a handler for closing, the form is just hidden. The object and its window live on
    // and can be shown again.
    form->Close();
    EXPECT_FALSE(form->Visible());
    EXPECT_FALSE(IsWindowVisible(form->Handle()));

    bool destroyed = false;
    form->SetOnDestroy([&](TObject*) { destroyed = true; });
    form->SetOnClose([](TObject*, TCloseAction& action) { action = caFree; });
    form->Show();
    form->Close();
    // With caFree the form outlives the call to Close and goes once messages are pumped, so a
    // handler of the form that closes it can still return into a living object.
    EXPECT_FALSE(destroyed);
    harness::Pump();
    EXPECT_TRUE(destroyed);
    // The panel's own destructor body runs before it frees its children.
    EXPECT_EQ(log, (std::vector<std::string>{"free panel", "free inner"}));
}

TEST(Forms, CreateFormFiresOnCreateAfterConstruction)
{
    // The handler is installed in the derived constructor. If the event fired during the base
    // constructor, it would find no handler and created would stay empty. The recorded class name
    // also shows that the derived override is in force.
    struct TMyForm : TForm
    {
        explicit TMyForm(TComponent* owner) : TForm(owner)
        {
            SetOnCreate([this](TObject*) { created = ClassName(); });
        }
        std::string ClassName() const override { return "TMyForm"; }
        std::string created;
    };
    std::unique_ptr<TMyForm> form(CreateForm<TMyForm>(nullptr));
    EXPECT_EQ(form->created, "TMyForm");
    // Creating a form makes no window yet; that waits until the handle is needed.
    EXPECT_FALSE(form->HandleAllocated());
}
