/*
 * Checks how themes are registered, created, shared and freed, and how a nexus holds one and
 * relays theme changes to controls. The test themes are made on the first acquire and freed on the
 * last release, while LiveThemes and Notified record their lives and messages. Calls that must
 * fail are bracketed by two snapshots of the registry. The nexus tests first empty the manager's
 * listener list, then send it system messages and read what reached the recording controls.
 * LiveThemes is not reset between tests, so a theme left alive would upset later counts.
 */
#include "ui/theme/Thm.h"
#include "ui/theme/ThmThemes.h"

#include "framework/Controls.h"
#include "framework/Forms.h"
#include "framework/ImgList.h"

#include "ThemeFixture.h"
#include "WindowHarness.h"

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <stdexcept>

namespace {

using ThmRegistry = ThemedLayer;

// Test themes: they count themselves and note the code of every notification.
int LiveThemes = 0;
// Grows with each notification, so a test clears it just before the step it wants to see.
std::vector<WPARAM> Notified;

class CountedTheme : public TThmTheme
{
public:
    explicit CountedTheme(const std::string& Name) : TThmTheme(Name) { ++LiveThemes; }
    ~CountedTheme() override { --LiveThemes; }
    // Only notes the message and passes nothing to the base class.
    void Dispatch(TMessage& Message) override
    {
        if (Message.Msg == WM_THEMENOTIFY)
            Notified.push_back(Message.WParam);
    }
};

// When this constructor throws, the CountedTheme part is already complete, so unwinding runs its
// destructor and LiveThemes falls back to its old value.
class FailingConstructorTheme : public CountedTheme
{
public:
    explicit FailingConstructorTheme(const std::string& Name) : CountedTheme(Name)
    {
        throw EThemeError("cannot make it");
    }
};

// Here the object is fully made before anything fails, so nothing unwinds it: whoever created it
// has to free it.
class FailingNotificationTheme : public CountedTheme
{
public:
    using CountedTheme::CountedTheme;
    void Dispatch(TMessage&) override { throw std::runtime_error("cannot hear it"); }
};

// Runs Fn and answers the message of the EThemeError it raised ("" when none).
std::string ThemeError(const std::function<void()>& Fn)
{
    // Only EThemeError is turned into text. Other exceptions pass through to the test.
    try {
        Fn();
    } catch (const EThemeError& E) {
        return E.Message();
    }
    return "";
}

// A snapshot of one registration. Instances are compared by address, so a theme that was freed and
// made again would normally show as a change.
struct TRegistryState
{
    std::string Name;
    TThmTheme* Instance;
    int RefCount;
    bool operator==(const TRegistryState&) const = default;
};
// Copies all registrations in their order, so comparing two results covers names, instances,
// counts and positions together.
std::vector<TRegistryState> State()
{
    std::vector<TRegistryState> s;
    for (int i = 0; i < ThemeRegistrationCount(); ++i)
        s.push_back({ThemeRegistration(i).Name, ThemeRegistration(i).Instance, ThemeRegistration(i).RefCount});
    return s;
}

TEST_F(ThmRegistry, RegisterFindAndRefuse)
{
    // The start-up registered the built-in theme first.
    ASSERT_EQ(ThemeRegistrationCount(), 1);
    ASSERT_EQ(ThemeRegistration(0).Name, "Default");
    // 299 letters and an "X" make 300 characters. The part that would be lost in a cut at 255
    // includes the "X".
    const std::string longName = std::string(299, 'n') + "X";
    RegisterThemeClass(longName, ThemeClassOf<CountedTheme>());
    const auto before = State();
    struct Case
    {
        const char* What;
        std::function<void()> Call;
        std::string Error;
    } refused[] = {
        {"same name, other case", [] { RegisterThemeClass("default", ThemeClassOf<CountedTheme>()); },
         "Theme default is already registered"},
        {"empty name", [] { RegisterThemeClass("", ThemeClassOf<CountedTheme>()); }, "Cannot register theme"},
        {"no class", [] { RegisterThemeClass("Other", nullptr); }, "Cannot register theme"},
        {"unknown", [] { AcquireTheme("Nope"); }, "Unknown theme Nope"},
    };
    // Each refusal has to give its own message, which repeats the name as the caller wrote it, and
    // must leave the registry untouched.
    for (const Case& c : refused) {
        EXPECT_EQ(ThemeError(c.Call), c.Error) << c.What;
        EXPECT_EQ(State(), before) << c.What;
    }
    // Lookup ignores case, and -1 stands for a name that is not registered.
    EXPECT_EQ(FindThemeIndex("DEFAULT"), 0);
    EXPECT_EQ(FindThemeIndex("Nope"), -1);
    // Names are kept whole: the 300-character name is found, its first 255 characters are not.
    EXPECT_EQ(FindThemeIndex(longName), 1);
    EXPECT_EQ(ThemeRegistration(1).Name.size(), 300u);
    EXPECT_EQ(FindThemeIndex(longName.substr(0, 255)), -1);
    TThmTheme* theme = AcquireTheme(longName);
    EXPECT_EQ(theme->Name(), longName);
    ReleaseThemeRef(theme);
}

TEST_F(ThmRegistry, AcquireAndReleaseShareOneInstance)
{
    for (const char* name : {"A", "B", "C"})
        RegisterThemeClass(name, ThemeClassOf<CountedTheme>());
    TThmTheme* a = AcquireTheme("a");
    TThmTheme* b1 = AcquireTheme("B");
    TThmTheme* b2 = AcquireTheme("B");
    EXPECT_EQ(b1, b2);
    // Three acquires made two themes, since both calls for "B" share one.
    EXPECT_EQ(LiveThemes, 2);
    EXPECT_EQ(ThemeRegistration(2).RefCount, 2); // after "Default" and "A"
    EXPECT_EQ(a->Name(), "a"); // made from the name asked for

    // The release works on the caller's variable: it is set to null only when the last reference
    // goes, and until then it keeps its value.
    ReleaseThemeRef(b2);
    EXPECT_EQ(b2, b1); // still held: the variable keeps it
    EXPECT_EQ(LiveThemes, 2);
    ReleaseThemeRef(b1);
    EXPECT_EQ(b1, nullptr);
    EXPECT_EQ(LiveThemes, 1);
    // The registration itself stays, with no instance, so "B" can be acquired again further down.
    EXPECT_EQ(ThemeRegistration(2).Instance, nullptr);

    // The cleared variable again: the first registration without an instance ("B") names itself.
    auto before = State();
    EXPECT_EQ(ThemeError([&] { ReleaseThemeRef(b1); }), "Cannot release theme B");
    EXPECT_EQ(State(), before);

    // A pointer no registration holds, while every registration holds an instance.
    TThmTheme* b = AcquireTheme("B");
    // "C" is acquired as well, so that no registration is left without an instance and the message
    // has no name to give.
    TThmTheme* c = AcquireTheme("C");
    CountedTheme stray("Stray");
    TThmTheme* strayPointer = &stray;
    before = State();
    EXPECT_EQ(ThemeError([&] { ReleaseThemeRef(strayPointer); }), "Cannot release theme");
    // A refused release must neither clear the variable nor free the object, which lives on the
    // stack here.
    EXPECT_EQ(strayPointer, &stray);
    EXPECT_EQ(State(), before);
    for (TThmTheme** t : {&a, &b, &c})
        ReleaseThemeRef(*t);
    EXPECT_EQ(LiveThemes, 1); // the stray one
}

TEST_F(ThmRegistry, FailedCreationLeavesTheRegistryAsItWas)
{
    RegisterThemeClass("Constructor", ThemeClassOf<FailingConstructorTheme>());
    RegisterThemeClass("Notification", ThemeClassOf<FailingNotificationTheme>());
    const auto before = State();
    // The constructor's own error reaches the caller with its text unchanged.
    EXPECT_EQ(ThemeError([] { AcquireTheme("Constructor"); }), "cannot make it");
    // This error is no EThemeError, so the helper above would not catch it.
    EXPECT_THROW(AcquireTheme("Notification"), std::runtime_error);
    EXPECT_EQ(State(), before);
    EXPECT_EQ(LiveThemes, 0); // the one made before its notification failed was freed
}

TEST_F(ThmRegistry, FirstNotificationCarriesTheApplicationsActiveFlag)
{
    RegisterThemeClass("T", ThemeClassOf<CountedTheme>());
    for (WPARAM active : {1, 0, 1}) {
        // The flag is set by the message the system sends when the program gains or loses
        // activation, and the next line makes sure that it arrived.
        SendMessageA(Application->Handle(), WM_ACTIVATEAPP, active, 0);
        ASSERT_EQ(Application->Active(), active != 0);
        // Emptied after the activation message, so that only what the two acquires cause is
        // counted.
        Notified.clear();
        TThmTheme* first = AcquireTheme("T");
        TThmTheme* second = AcquireTheme("T");
        // The braces make a list of one element holding the flag, so {0} means one notification
        // with code 0 and not an empty list.
        EXPECT_EQ(Notified, std::vector<WPARAM>{active}); // the first holder only
        ReleaseThemeRef(first);
        ReleaseThemeRef(second);
    }
}

TEST_F(ThmRegistry, PlainThemeLeavesItsOperationsAbstract)
{
    // The base class can be registered and created like any other: its unimplemented operations
    // raise an error when called and do not prevent an instance.
    RegisterThemeClass("Plain", ThemeClassOf<TThmTheme>());
    TThmTheme* t = AcquireTheme("Plain");
    // The arguments are real objects, so that the calls can fail only because the operation is
    // abstract.
    auto bitmap = FilledBitmap(10, 10, clWhite);
    TCanvas* c = bitmap->Canvas();
    const RECT r{0, 0, 10, 10};
    const TThemeItemInfo item{};
    TThemeMargins margins;
    POINT point{};
    TImageList images(nullptr);
    const std::function<void()> abstract[] = {
        [&] { t->GetToolbarViewColor(); }, // through ViewColorOf
        [&] { t->ImageOffsetOf(c, item, &images); },
        [&] { t->ItemColorOf(item); },
        [&] { t->ItemTextColorOf(item); },
        [&] { t->ItemImageBackColor(item); },
        [&] { t->GetMarginsById(1, margins); },
        [&] { t->GetReservedCode(); },
        [&] { t->ViewBorderOf(vkToolbar, point); },
        [&] { t->ViewColorOf(vkToolbar); },
        [&] { t->ViewMarginsOf(vkToolbar, margins); },
        [&] { t->PaintBackground(c, r, r, r, clRed, false, vkToolbar); },
        [&] { t->PaintButtonFace(c, r, item); },
        [&] { t->PaintItemCaption(c, r, item, "x", 0, false); },
        [&] { t->PaintCheckGlyph(c, r, item); },
        [&] { t->PaintChevronButton(c, r, item); },
        [&] { t->DrawEditFrame(c, r, item, TThemeEditInfo{}); },
        [&] { t->DrawEditButton(c, r, item, TThemeEditButton{}); },
        [&] { t->PaintDockBackground(c, r, r, 0); },
        [&] { t->PaintDockPanelFrame(c, r, TThemeDockPanelFrame{}); },
        [&] { t->PaintDropDownGlyph(c, r, item); },
        [&] { t->PaintFloatingFrame(c, r, TThemeFloatingFrame{}); },
        [&] { t->PaintEditBorder(c, r, item); },
        [&] { t->PaintItemImage(c, r, item, &images, 0); },
        [&] { t->DrawCaptionButton(c, r, item, 0); },
        [&] { t->PaintMenuItemFace(c, r, item); },
        [&] { t->PaintMenuItemHighlight(c, r, item); },
        [&] { t->PaintScrollArrow(c, r, 1, false); },
        [&] { t->PaintPopupFrame(c, r, TThemePopupFrame{}); },
        [&] { t->PaintSeparatorLine(c, r, item, true, false); },
        [&] { t->PaintToolWindowFrame(c, r, TThemeToolWindowFrame{}); },
        [&] { t->PaintCheckOrRadio(c, r, 1, 0, 0); },
        [&] { t->PaintStatusBarPart(c, r, 0); },
        [&] { t->GetIntegerMetric(10); },
        [&] { t->GetBooleanMetric(5); },
    };
    // The index in the message tells which operation did not throw.
    for (size_t i = 0; i < std::size(abstract); ++i)
        EXPECT_THROW(abstract[i](), EAbstractError) << i;
    EXPECT_EQ(std::size(abstract), 34u); // the operations but the constructor and PaintTabBody
    ReleaseThemeRef(t);
}

TEST(ThmItemInfo, HotRule)
{
    // An enabled item is hot for either non-zero Hover value, a disabled one only for 1: 0/1 is
    // hot and 0/2 is not.
    struct Case
    {
        uint8_t Enabled, Hover;
        bool Hot;
    } cases[] = {{1, 0, false}, {1, 1, true}, {1, 2, true}, {0, 0, false}, {0, 1, true}, {0, 2, false}};
    for (const Case& c : cases) {
        TThemeItemInfo item{};
        item.Enabled = c.Enabled;
        item.Hover = c.Hover;
        EXPECT_EQ(IsItemHot(item), c.Hot) << int(c.Enabled) << "/" << int(c.Hover);
    }
}

// ---- Nexus ------------------------------------------------------------------------------

// A real control on the shared form that notes every control notification it receives.
class RecordingControl : public TCustomControl
{
public:
    // The log is held by reference, so it has to be declared before the controls and outlive them.
    RecordingControl(std::string Name, TLog& Log) : TCustomControl(nullptr), FName(std::move(Name)), FLog(Log)
    {
        SetParent(harness::HostForm());
    }
    // Leaves the nexus's list before the window goes, so a relay cannot reach a half-destroyed
    // control. The call does nothing when there is no nexus.
    ~RecordingControl() override { RemoveControlListener(this); }
    void WndProc(TMessage& Message) override
    {
        if (Message.Msg == WM_CONTROLTHEMENOTIFY) {
            // Written before the handler runs, because the members may be gone afterwards.
            FLog.push_back({FName, Message.Msg, Message.WParam});
            // A copy: the handler may free this control.
            if (auto hear = OnHear)
                hear();
            // Returns without touching the object again; the handler may have freed it, and the
            // inherited WndProc would use it.
            return;
        }
        TCustomControl::WndProc(Message);
    }
    std::function<void()> OnHear;

private:
    std::string FName;
    TLog& FLog;
};

class ThmNexus : public ThemedLayer
{
protected:
    void SetUp() override
    {
        ThemedLayer::SetUp();
        // The start-up's listeners go: each test makes its own nexus.
        RemoveStartupListeners();
        RegisterThemeClass("Test", ThemeClassOf<CountedTheme>());
    }
    void TearDown() override
    {
        // The nexus goes before the layer stops, since its destructor still takes it off the
        // manager's list and releases its theme. The exchange clears the global first, so it is
        // never left pointing at a freed object.
        delete std::exchange(Nexus, nullptr);
        ThemedLayer::TearDown();
    }
    // One such message makes the manager send the codes 1, 2 and 3 in turn, so each control hears
    // it three times.
    void SendSystemChange() { SendMessageA(ThemeManager->Handle(), WM_SYSCOLORCHANGE, 0, 0); }
};

TEST_F(ThmNexus, HoldsTheThemeAndListensWhileItLives)
{
    ASSERT_EQ(ThemeManager->ListenerCount(), 0);
    // "test" finds the registration "Test", as names ignore case. It has index 1, after the
    // built-in theme.
    auto* nexus = new TThmNexus("test");
    EXPECT_EQ(nexus->ActiveTheme(), ThemeRegistration(1).Instance);
    EXPECT_EQ(ThemeRegistration(1).RefCount, 1);
    EXPECT_EQ(ThemeManager->ListenerCount(), 1);
    // Deleting the nexus drops the only reference, which frees the theme, and removes the listener
    // entry.
    delete nexus;
    EXPECT_EQ(ThemeRegistration(1).Instance, nullptr);
    EXPECT_EQ(ThemeRegistration(1).RefCount, 0);
    EXPECT_EQ(LiveThemes, 0);
    EXPECT_EQ(ThemeManager->ListenerCount(), 0);
    // The error comes out of the constructor, so there is no nexus left to delete.
    EXPECT_EQ(ThemeError([] { TThmNexus("Missing"); }), "Unknown theme Missing");
}

TEST_F(ThmNexus, RelaysEveryCodeToItsControlsInOrder)
{
    Nexus = new TThmNexus("Test");
    TLog log;
    RecordingControl a("a", log), b("b", log);
    AddControlListener(&a);
    AddControlListener(&b);
    AddControlListener(&a); // listed once
    EXPECT_EQ(Nexus->ControlCount(), 2);
    SendSystemChange();
    SendMessageA(ThemeManager->Handle(), WM_ACTIVATEAPP, 0, 0);
    const UINT n = WM_CONTROLTHEMENOTIFY;
    // Each code goes to both controls before the next one starts: the colour change gives 1, 2, 3
    // and the deactivation 5.
    EXPECT_EQ(log, (TLog{{"a", n, 1}, {"b", n, 1}, {"a", n, 2}, {"b", n, 2}, {"a", n, 3}, {"b", n, 3}, {"a", n, 5},
                         {"b", n, 5}}));
    RemoveControlListener(&a);
    log.clear();
    SendMessageA(ThemeManager->Handle(), WM_ACTIVATEAPP, 1, 0);
    // The activation gives code 4, and only the control still listed hears it.
    EXPECT_EQ(log, (TLog{{"b", n, 4}}));
}

// A control freed during the relay, by another or by itself, or before the next relay, is
// never reached again, and those after it still are: freed memory is poisoned, so a call would
// fail here.
TEST_F(ThmNexus, FreedControlsAreNotReached)
{
    Nexus = new TThmNexus("Test");
    TLog log;
    auto* first = new RecordingControl("first", log);
    auto* second = new RecordingControl("second", log);
    auto* third = new RecordingControl("third", log);
    auto* fourth = new RecordingControl("fourth", log);
    for (TControl* c : std::initializer_list<TControl*>{first, second, third, fourth})
        AddControlListener(c);
    // The first control hears every code but can free the second only once; the null check covers
    // the later calls.
    first->OnHear = [&] {
        if (second)
            delete std::exchange(second, nullptr);
    };
    // The third control frees itself while its own handler is running, which works because WndProc
    // calls a copy of that handler.
    third->OnHear = [&] { delete std::exchange(third, nullptr); };
    SendSystemChange();
    const UINT n = WM_CONTROLTHEMENOTIFY;
    // Code 1 reaches the first, third and fourth, as the second is gone before its turn. The third
    // then frees itself, which leaves the first and fourth for codes 2 and 3.
    EXPECT_EQ(log, (TLog{{"first", n, 1}, {"third", n, 1}, {"fourth", n, 1}, {"first", n, 2}, {"fourth", n, 2},
                         {"first", n, 3}, {"fourth", n, 3}}));
    // Freed between two relays this time: the destructor alone has to take the control off the
    // list.
    delete first;
    log.clear();
    SendSystemChange();
    EXPECT_EQ(log, (TLog{{"fourth", n, 1}, {"fourth", n, 2}, {"fourth", n, 3}}));
    delete fourth;
    EXPECT_EQ(Nexus->ControlCount(), 0);
}

TEST_F(ThmNexus, UnitRoutinesDoNothingWithoutANexus)
{
    TLog log;
    RecordingControl a("a", log);
    // With no nexus yet, neither call may fail, and the nexus made next starts with an empty list.
    AddControlListener(&a);
    RemoveControlListener(&a);
    Nexus = new TThmNexus("Test");
    EXPECT_EQ(Nexus->ControlCount(), 0);
}

} // namespace
