// Docked windows through real messages: hit tests, the move cursor, the close button's hot
// state and press, changes of place that keep the window handle, their events, the last dock,
// a failing change of place, the parent form, and the thread's hook registrations.
#include "DockFixtures.h"

#include "ui/toolbar/TbrHook.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace dockable_test {

using dock_fixtures::TDockForm;
using harness::Rgb;

// Counts from the window's outer corner, so points on the frame can be named with the offsets used
// for drawing it.
POINT WindowPoint(HWND Wnd, int X, int Y)
{
    RECT r;
    GetWindowRect(Wnd, &r);
    return {r.left + X, r.top + Y};
}

LPARAM ScreenParam(POINT P)
{
    return MAKELPARAM(P.x, P.y);
}

// The point is passed by value, so the caller's copy stays in screen coordinates. A point on the
// frame turns negative: (8, 7) in the closable window lies 8 left of its client and is packed as a
// 16-bit -8.
LPARAM ClientParam(HWND Wnd, POINT Screen)
{
    ScreenToClient(Wnd, &Screen);
    return MAKELPARAM(Screen.x, Screen.y);
}

// One docked window with a close button. Its frame takes 16 pixels at the left and 2 at the other
// sides, so the client of 60 by 30 sits in a window of 78 by 34.
struct TClosable
{
    TClosable()
    {
        Tool = new TTbrToolWindow(Dock.Form.get());
        Tool->SetParent(Dock.Dock);
        Tool->SetClientAreaSize(60, 30);
        Tool->SetCloseButtonWhenDocked(true);
        // Kept for the length of a test; it stays usable after the window is closed, since closing
        // just hides it.
        Wnd = Tool->Handle();
        harness::Pump();
    }
    TDockForm Dock{dpTop, 300, 200};
    TTbrToolWindow* Tool;
    HWND Wnd;
};

TEST(TbrDockable, HitTestsAndTheMoveCursor)
{
    TClosable c;
    struct Case
    {
        int X, Y;
        LRESULT Hit;
    };
    // The frame answers with two codes of its own: 2001 on the button and 2000 on the rest, right
    // border included.
    const Case cases[] = {
        {8, 7, 2001},            // the close button
        {8, 24, 2000},           // the handle below it
        {1, 1, 2000},            // the border
        {30, 17, HTCLIENT},      // the client
        {c.Tool->Width() - 1, 17, 2000},
    };
    for (const auto& k : cases)
        EXPECT_EQ(SendMessageA(c.Wnd, WM_NCHITTEST, 0, ScreenParam(WindowPoint(c.Wnd, k.X, k.Y))), k.Hit)
            << k.X << "," << k.Y;

    const HCURSOR sizeAll = LoadCursorA(nullptr, IDC_SIZEALL);
    // A known cursor first, so that the one found afterwards must come from the message.
    SetCursor(LoadCursorA(nullptr, IDC_ARROW));
    POINT handle = WindowPoint(c.Wnd, 8, 24);
    // WM_SETCURSOR carries a hit code but no position, so the real cursor has to be moved to the
    // place in question.
    SetCursorPos(handle.x, handle.y);
    SendMessageA(c.Wnd, WM_SETCURSOR, reinterpret_cast<WPARAM>(c.Wnd), MAKELPARAM(2000, WM_MOUSEMOVE));
    EXPECT_EQ(GetCursor(), sizeAll);
    SetCursor(LoadCursorA(nullptr, IDC_ARROW));
    POINT edge = WindowPoint(c.Wnd, c.Tool->Width() - 1, 17);
    SetCursorPos(edge.x, edge.y);
    // The same code as over the handle, yet another cursor is wanted: the code alone cannot decide
    // it, the position has to.
    SendMessageA(c.Wnd, WM_SETCURSOR, reinterpret_cast<WPARAM>(c.Wnd), MAKELPARAM(2000, WM_MOUSEMOVE));
    EXPECT_NE(GetCursor(), sizeAll) << "far from the handle";
}

TEST(TbrDockable, CloseButtonHotAndPressed)
{
    TClosable c;
    const uint32_t light = Rgb(clBtnHighlight), face = Rgb(clBtnFace);
    POINT close = WindowPoint(c.Wnd, 8, 7);
    // Reads one pixel at the button's corner: face colour while flat, highlight when a raised edge
    // is drawn. Messages are pumped first so that a repaint asked for has taken place.
    auto corner = [&] {
        harness::Pump();
        return Rgb(harness::CaptureWindow(c.Wnd)->Pixel(3, 2));
    };
    EXPECT_EQ(corner(), face);
    // The cursor really is where the messages say, so the leave notice asked for comes only
    // when the test sends it.
    SetCursorPos(close.x, close.y);
    SendMessageA(c.Wnd, WM_NCMOUSEMOVE, 2001, ScreenParam(close));
    EXPECT_EQ(corner(), light) << "hot: a raised edge";
    SendMessageA(c.Wnd, WM_NCMOUSELEAVE, 0, 0);
    EXPECT_EQ(corner(), face);
    SendMessageA(c.Wnd, WM_NCMOUSEMOVE, 2001, ScreenParam(close));
    EXPECT_EQ(corner(), light);
    // The pointer is still on the frame, so no leave notice is involved; the changed hit code has
    // to cool the button.
    SendMessageA(c.Wnd, WM_NCMOUSEMOVE, 2000, ScreenParam(WindowPoint(c.Wnd, 8, 24)));
    EXPECT_EQ(corner(), face) << "moved off the button";

    int closed = 0;
    // Captured by reference below, so changing it later alters the answer without a new handler.
    bool allow = false;
    c.Tool->SetOnClose([&](TObject*) { ++closed; });
    c.Tool->SetOnCloseQuery([&](TObject*, bool& CanClose) { CanClose = allow; });
    // The button follows a press inside the sent message. The move and the release are therefore
    // queued first, or nothing would end the press.
    auto press = [&](POINT ReleaseAt) {
        PostMessageA(c.Wnd, WM_MOUSEMOVE, MK_LBUTTON, ClientParam(c.Wnd, close));
        PostMessageA(c.Wnd, WM_LBUTTONUP, 0, ClientParam(c.Wnd, ReleaseAt));
        SendMessageA(c.Wnd, WM_NCLBUTTONDOWN, 2001, ScreenParam(close));
    };
    press(WindowPoint(c.Wnd, 40, 40));
    EXPECT_EQ(closed, 0) << "released outside";
    EXPECT_TRUE(c.Tool->Visible());
    press(close);
    // The release was on the button, so the query was asked; its refusal stops the close before
    // OnClose and leaves the window showing.
    EXPECT_EQ(closed, 0) << "refused";
    EXPECT_TRUE(c.Tool->Visible());
    allow = true;
    press(close);
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(c.Tool->Visible());
    EXPECT_FALSE(IsWindowVisible(c.Wnd));
    // The press takes the mouse capture to see a release anywhere, and it must be given back even
    // when the press ends by hiding the window.
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_EQ(c.Dock.Dock->VisibleBarCount(), 0);
}

// Moves one window from dock to dock, out to the form and back. The handle must stay the same,
// since callers may have stored it, and the five events must come in a fixed order.
TEST(TbrDockable, PlacesKeepOneHandleAndTellInOrder)
{
    TDockForm a(dpTop, 300, 200);
    auto* b = new TTbrDock(a.Form.get());
    b->SetPosition(dpBottom);
    b->SetParent(a.Form.get());
    auto* tool = new TTbrToolWindow(a.Form.get());
    tool->SetParent(a.Dock);
    tool->SetClientAreaSize(50, 20);
    HWND wnd = tool->Handle();
    std::vector<std::string> events;
    tool->SetOnDockChanging([&](TObject*, bool Floating, TTbrDock* To) {
        events.push_back(std::string("changing:") + (To == b ? "b" : To == a.Dock ? "a" : "-") + (Floating ? "f" : ""));
    });
    tool->SetOnRecreating([&](TObject*) { events.push_back("recreating"); });
    // Looks at the window itself while the event runs, to show that the new place is taken up out
    // of sight.
    tool->SetOnDockChangingHidden([&](TObject*, bool, TTbrDock*) {
        events.push_back(IsWindowVisible(wnd) ? "hidden-but-shown" : "hidden");
    });
    tool->SetOnRecreated([&](TObject*) { events.push_back("recreated"); });
    tool->SetOnDockChanged([&](TObject*) { events.push_back("changed"); });

    tool->SetCurrentDock(b);
    EXPECT_EQ(tool->Handle(), wnd);
    EXPECT_EQ(GetParent(wnd), b->Handle());
    EXPECT_TRUE(tool->Docked());
    EXPECT_EQ(tool->CurrentDock(), b);
    EXPECT_TRUE(IsWindowVisible(wnd));
    EXPECT_EQ(b->Height(), 24);
    EXPECT_EQ(a.Dock->Height(), 0);
    // The target is told in the first event, before anything has changed; the last one comes when
    // the window is in place.
    EXPECT_EQ(events, (std::vector<std::string>{"changing:b", "recreating", "hidden", "recreated", "changed"}));

    // No dock and not floating: the window becomes a plain child of the form, loses its frame and
    // has no row.
    tool->SetCurrentDock(nullptr);
    EXPECT_EQ(tool->Handle(), wnd);
    EXPECT_EQ(tool->Parent(), a.Form.get());
    EXPECT_FALSE(tool->Docked());
    EXPECT_EQ(tool->EffectiveRow(), -1);
    EXPECT_EQ(tool->ClientWidth(), 50) << "no frame as a plain child";
    EXPECT_EQ(tool->Width(), 50);
    EXPECT_EQ(b->Height(), 0);

    tool->SetCurrentDock(a.Dock);
    EXPECT_EQ(tool->Handle(), wnd);
    EXPECT_EQ(GetParent(wnd), a.Dock->Handle());
    // The frame's 10 pixels come back on docking, while the content keeps its 50.
    EXPECT_EQ(tool->Width(), 50 + 10);
    // Three changes with five events each, so leaving for the form tells as much as docking does.
    EXPECT_EQ(events.size(), 15u);
}

TEST(TbrDockable, LastDockFollowsUseLastDock)
{
    TDockForm a;
    auto* b = new TTbrDock(a.Form.get());
    b->SetPosition(dpBottom);
    b->SetParent(a.Form.get());
    auto* tool = new TTbrToolWindow(a.Form.get());
    tool->SetParent(a.Dock);
    EXPECT_EQ(tool->LastDock(), a.Dock);

    tool->SetParent(a.Form.get());
    EXPECT_EQ(tool->LastDock(), a.Dock) << "remembered";
    // A remembered window is still on the dock's list, but it is not among the visible ones and
    // takes no room.
    EXPECT_EQ(a.Dock->DockCount(), 1);
    EXPECT_EQ(a.Dock->VisibleBarCount(), 0);

    // Switching the memory off also removes the window from the list of the dock it remembered.
    tool->SetUseLastDock(false);
    EXPECT_EQ(tool->LastDock(), nullptr);
    EXPECT_EQ(a.Dock->DockCount(), 0);

    // Naming a last dock switches the memory on again by itself.
    tool->SetLastDock(b);
    EXPECT_TRUE(tool->UseLastDock());
    EXPECT_EQ(tool->LastDock(), b);
    EXPECT_EQ(b->DockCount(), 1);
    EXPECT_EQ(b->VisibleBarCount(), 0);

    // Docking elsewhere replaces the remembered dock, and b drops the window from its list.
    // Freeing b afterwards therefore changes nothing for the window.
    tool->SetParent(a.Dock);
    EXPECT_EQ(tool->LastDock(), a.Dock) << "docked: the current dock";
    EXPECT_EQ(b->DockCount(), 0);
    delete b;
    EXPECT_EQ(tool->LastDock(), a.Dock);
}

// Refuses to change places in the hidden middle of the change.
class TRefusingTool : public TTbrToolWindow
{
public:
    using TTbrToolWindow::TTbrToolWindow;
    bool Refuse = true;

protected:
    void DoDockChangingHidden(bool NewFloating, TTbrDock* DockingTo) override
    {
        // Throws before the base method runs, at a moment when the window is already hidden and
        // the locks of the change are held.
        if (Refuse)
            throw std::runtime_error("refused");
        TTbrToolWindow::DoDockChangingHidden(NewFloating, DockingTo);
    }
};

// An error in the middle of a change must reach the caller and leave the window docked, visible
// and usable where it was. Since locks and counters cannot be read directly, the test tries
// actions that one left behind would block.
TEST(TbrDockable, FailingChangeOfPlacePassesTheErrorAndFreesEverything)
{
    TDockForm a;
    auto* b = new TTbrDock(a.Form.get());
    b->SetPosition(dpBottom);
    b->SetParent(a.Form.get());
    auto* tool = new TRefusingTool(a.Form.get());
    // The first docking goes through the same hidden step, so refusing has to wait until the
    // window is in its dock.
    tool->Refuse = false;
    tool->SetParent(a.Dock);
    tool->Refuse = true;
    tool->SetClientAreaSize(50, 20);
    HWND wnd = tool->Handle();
    int moves = 0;
    tool->SetOnMove([&](TObject*) { ++moves; });

    EXPECT_THROW(tool->SetCurrentDock(b), std::runtime_error);
    EXPECT_EQ(tool->Parent(), a.Dock);
    EXPECT_EQ(tool->CurrentDock(), a.Dock);
    EXPECT_TRUE(tool->Docked());
    EXPECT_FALSE(tool->Floating());
    EXPECT_TRUE(IsWindowVisible(wnd)) << "the hide lock is free";
    EXPECT_TRUE(tool->ShouldBeVisible());
    EXPECT_EQ(a.Dock->VisibleBarCount(), 1);
    EXPECT_EQ(b->DockCount(), 0);

    // The arrange lock is free: a size from outside becomes the wanted size.
    tool->SetClientAreaSize(80, 20);
    // Were the lock still held, the new size would be taken for one made by the arrangement and
    // not stored as wanted. With the frame, 80 gives 90.
    EXPECT_EQ(tool->BarWidth(), 80);
    EXPECT_EQ(tool->Width(), 90);
    // The suppress-move counter is free, and the docks arrange again.
    tool->SetDockPos(30);
    EXPECT_EQ(tool->Left(), 30);
    EXPECT_GE(moves, 1);

    tool->Refuse = false;
    // The same change now succeeds with the same handle, so the failure left nothing that prevents
    // a second try.
    tool->SetCurrentDock(b);
    EXPECT_EQ(tool->Handle(), wnd);
    EXPECT_EQ(b->Height(), 24);
}

TEST(TbrDockable, ParentFormOrItsError)
{
    TDockForm a;
    auto* tool = new TTbrToolWindow(a.Form.get());
    tool->SetParent(a.Dock);
    EXPECT_EQ(ToolbarParentForm(tool), a.Form.get());
    // No owner and no parent, so no form can be found; the pointer frees the window.
    std::unique_ptr<TTbrToolWindow> loose = std::make_unique<TTbrToolWindow>(nullptr);
    // The error text quotes the name, so it has to be set first.
    loose->SetName("Loose1");
    EXPECT_EQ(ToolbarParentForm(loose.get()), nullptr);
    try {
        // Leaving a dock means going to the parent form, so even a null dock needs one and raises
        // the error here.
        loose->SetCurrentDock(nullptr);
        ADD_FAILURE() << "no error";
    } catch (const EInvalidOperation& e) {
        // "コントロール 'Loose1' は親ウィンドウを持っていません" in code page 932.
        EXPECT_STREQ(e.what(), "\x83\x52\x83\x93\x83\x67\x83\x8D\x81\x5B\x83\x8B 'Loose1' "
                               "\x82\xCD\x90\x65\x83\x45\x83\x42\x83\x93\x83\x68\x83\x45\x82\xF0"
                               "\x8E\x9D\x82\xC1\x82\xC4\x82\xA2\x82\xDC\x82\xB9\x82\xF1");
    }
    EXPECT_EQ(loose->Text(), "Loose1") << "the caption follows the name";
    // From here the caption differs from the name, and a later change of name must leave it alone.
    loose->SetText("Tools");
    loose->SetName("Loose2");
    EXPECT_EQ(loose->Text(), "Tools");
}

// Fails after the base has registered.
class TThrowingTool : public TTbrToolWindow
{
public:
    // When this constructor throws, the finished base part is destroyed by the language but this
    // class's destructor does not run. The base's own destructor must therefore undo what the base
    // registered.
    explicit TThrowingTool(TComponent* Owner) : TTbrToolWindow(Owner) { throw std::runtime_error("no"); }
};

// Follows the thread's hook counts while two windows start floating, are freed, dock again and go
// down with their form. A count left too high would keep a hook installed for windows that are
// gone.
TEST(TbrDockable, HooksFollowTheWindows)
{
    // The thread's hooks serve floating windows: held while a window floats, and only then.
    const THookState before = ThreadHookState();
    {
        TDockForm a;
        auto* one = new TTbrToolWindow(a.Form.get());
        one->SetParent(a.Dock);
        auto* two = new TTbrToolWindow(a.Form.get());
        // Parented to the form without a dock or the floating state, to show that such a window
        // needs no hook.
        two->SetParent(a.Form.get());
        EXPECT_EQ(ThreadHookState().Counts[0], before.Counts[0]) << "docked and plain windows hold none";
        one->SetFloatingState(true);
        two->SetFloatingState(true);
        THookState during = ThreadHookState();
        // Each floating window adds one to both of the first two kinds.
        EXPECT_EQ(during.Counts[0], before.Counts[0] + 2);
        EXPECT_EQ(during.Counts[1], before.Counts[1] + 2);
        EXPECT_TRUE(during.Installed[0]);
        EXPECT_TRUE(during.Installed[1]);
        delete one;
        EXPECT_EQ(ThreadHookState().Counts[0], before.Counts[0] + 1) << "a freed floating window lets go";
        two->SetParent(a.Dock);
        EXPECT_EQ(ThreadHookState().Counts[0], before.Counts[0]) << "a docked one too";
        // Left floating on purpose: the form is destroyed at the end of the block, and its windows
        // must let go of the hooks then too.
        two->SetFloatingState(true);
        EXPECT_EQ(ThreadHookState().Counts[0], before.Counts[0] + 1);
    }
    THookState after = ThreadHookState();
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(after.Counts[i], before.Counts[i]) << i;
        EXPECT_EQ(after.Installed[i], before.Installed[i]) << i;
    }
    // The object is never completed, so its registrations have to be undone while the error passes
    // through.
    EXPECT_THROW(TThrowingTool(nullptr), std::runtime_error);
    after = ThreadHookState();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(after.Counts[i], before.Counts[i]) << i;
}

} // namespace dockable_test
