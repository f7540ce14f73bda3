// Deferred clicks through the thread's real queue: a click runs once when its message comes,
// an item freed first is not clicked and its slot not reused meanwhile, errors reach the
// application, and the hidden window goes with the thread's last item, also from inside its
// own message and at the library's stop.
#include "TbrItemTestSupport.h"

#include "ui/toolbar/ToolbarStartup.h"

#include "WindowHarness.h"

#include "framework/Forms.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tbritemclicks {

using namespace tbritem;

// Takes the calling thread's queue to its end (the harness's pump).
void PumpQueue()
{
    harness::Pump();
}

TEST(TbrItemClicks, APostedClickRunsOnceWhenItsMessageComes)
{
    ItemPtr item(NewItem("I"));
    int clicks = 0;
    WPARAM seen = 0;
    item->SetOnClick([&](TObject* sender) {
        EXPECT_EQ(sender, item.get());
        ++clicks;
    });
    PostDeferredClick(item.get(), 1);
    HWND wnd = DeferredClickWindow();
    ASSERT_TRUE(IsWindow(wnd));
    EXPECT_EQ(DeferredClickSlotCount(), 1);
    MSG msg;
    ASSERT_TRUE(PeekMessageA(&msg, wnd, WM_TBR_DEFERREDCLICK, WM_TBR_DEFERREDCLICK, PM_NOREMOVE));
    seen = msg.wParam;
    EXPECT_EQ(seen, 1u);
    EXPECT_EQ(msg.lParam, 0);
    EXPECT_EQ(clicks, 0);
    PumpQueue();
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(DeferredClickSlotCount(), 0);
    // A message for a slot that is no longer there, or never was, is dropped.
    SendMessageA(wnd, WM_TBR_DEFERREDCLICK, 0, 0);
    SendMessageA(wnd, WM_TBR_DEFERREDCLICK, 0, -1);
    EXPECT_EQ(clicks, 1);
    // Other messages get the default answers.
    EXPECT_EQ(SendMessageA(wnd, WM_GETTEXTLENGTH, 0, 0), 0);
}

TEST(TbrItemClicks, AFreedItemIsNotClickedAndItsSlotWaitsForItsMessage)
{
    ItemPtr stays(NewItem("Stays"));
    std::vector<std::string> clicked;
    stays->SetOnClick([&](TObject*) { clicked.push_back("Stays"); });
    TTbrCustomItem* goes = NewItem("Goes");
    goes->SetOnClick([&](TObject*) { clicked.push_back("Goes"); });
    ItemPtr later(NewItem("Later"));
    later->SetOnClick([&](TObject*) { clicked.push_back("Later"); });

    PostDeferredClick(goes, 0);   // slot 0
    PostDeferredClick(stays.get(), 0); // slot 1
    delete goes;
    // The gone slot is not handed out again while its message is queued.
    PostDeferredClick(later.get(), 0);
    EXPECT_EQ(DeferredClickSlotCount(), 3);
    PumpQueue();
    EXPECT_EQ(clicked, (std::vector<std::string>{"Stays", "Later"}));
    EXPECT_EQ(DeferredClickSlotCount(), 0);
    // Free slots are reused once their messages have come.
    PostDeferredClick(later.get(), 0);
    EXPECT_EQ(DeferredClickSlotCount(), 1);
    PumpQueue();
    EXPECT_EQ(clicked.size(), 3u);
}

TEST(TbrItemClicks, AnErrorOfTheClickReachesTheApplication)
{
    std::vector<std::string> reported;
    TExceptionEvent saved = Application->OnException();
    Application->SetOnException([&](TObject*, const Exception& e) { reported.push_back(e.Message()); });
    ItemPtr failing(NewItem("Failing"));
    failing->SetOnClick([](TObject*) { throw EInvalidOperation("クリック失敗"); });
    ItemPtr next(NewItem("Next"));
    int nextClicks = 0;
    next->SetOnClick([&](TObject*) { ++nextClicks; });
    PostDeferredClick(failing.get(), 0);
    PostDeferredClick(next.get(), 0);
    PumpQueue();
    Application->SetOnException(saved);
    EXPECT_EQ(reported, (std::vector<std::string>{"クリック失敗"}));
    EXPECT_EQ(nextClicks, 1);
}

TEST(TbrItemClicks, TheWindowGoesWithTheThreadsLastItem)
{
    ASSERT_EQ(DeferredClickWindow(), nullptr) << "an item of another test is still alive";
    auto* first = NewItem("First");
    auto* second = NewItem("Second");
    PostDeferredClick(first, 0);
    HWND wnd = DeferredClickWindow();
    delete first;
    EXPECT_TRUE(IsWindow(wnd));
    delete second;
    EXPECT_FALSE(IsWindow(wnd));
    EXPECT_EQ(DeferredClickWindow(), nullptr);
    EXPECT_EQ(DeferredClickSlotCount(), 0);
    // Its queued message went with it; a new item's click makes a new window.
    PumpQueue();
    ItemPtr again(NewItem("Again"));
    int clicks = 0;
    again->SetOnClick([&](TObject*) { ++clicks; });
    PostDeferredClick(again.get(), 0);
    PumpQueue();
    EXPECT_EQ(clicks, 1);

    // The library's stop frees the queue too, items alive or not.
    PostDeferredClick(again.get(), 0);
    wnd = DeferredClickWindow();
    StopToolbarLibrary();
    EXPECT_FALSE(IsWindow(wnd));
    EXPECT_EQ(DeferredClickWindow(), nullptr);
    StartToolbarLibrary();
    PumpQueue();
    EXPECT_EQ(clicks, 1);
}

TEST(TbrItemClicks, AClickThatFreesTheLastItemsFreesTheWindowInsideItsMessage)
{
    ASSERT_EQ(DeferredClickWindow(), nullptr) << "an item of another test is still alive";
    auto* clicked = NewItem("Clicked");
    auto* other = NewItem("Other");
    auto* parent = NewItem("Parent");
    auto* child = NewItem("Child", parent);
    HWND wnd = nullptr;
    bool windowDuringClick = false;
    clicked->SetOnClick([&](TObject* sender) {
        windowDuringClick = IsWindow(wnd) != 0;
        delete other;
        delete parent;
        delete static_cast<TTbrCustomItem*>(sender);
        // The window is gone here, inside its own message; the handler's state still is not.
        EXPECT_FALSE(IsWindow(wnd));
        EXPECT_EQ(DeferredClickWindow(), nullptr);
    });
    PostDeferredClick(clicked, 0);
    PostDeferredClick(child, 0);
    wnd = DeferredClickWindow();
    PumpQueue();
    EXPECT_TRUE(windowDuringClick);
    EXPECT_FALSE(IsWindow(wnd));
    EXPECT_EQ(DeferredClickWindow(), nullptr);
    EXPECT_EQ(DeferredClickSlotCount(), 0);
}

} // namespace tbritemclicks
