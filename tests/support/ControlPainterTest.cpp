// The menu painter's control half: which controls get a subclass, what is drawn over each kind
// in each state (probed on the window's surface), how the subclasses behave, and their
// lifecycle against freed painters, freed controls and handovers.
#include "support/MenuPainter.h"

#include "framework/ComCtrls.h"
#include "framework/ExtCtrls.h"
#include "framework/StdCtrls.h"

#include "SystemColours.h"
#include "WindowHarness.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Explicit colours: the parent's, and the painter's (UseSystemColors off, dimmed selection).
constexpr TColor kParent = 0xE0E0E0, kPainterSelect = 0xC08040, kPainterIconBack = 0xD0D0D0, kPainterDisabled = 0x909090;
// Worked out by hand from the rules:
constexpr TColor kRestFrame = 0xA4A6A4;   // DarkenColor(kParent, 60): 224 - 60, 224 - 58, 224 - 60
constexpr TColor kHotFrame = 0xE6CCB3;    // LightenColor(kPainterSelect, 60): 64 + 115, 128 + 76, 192 + 38
// By channel: red 64 + 130, green 128 + 86, blue 192 + 43. TColor keeps red in its lowest byte, so
// 194, 214, 235 reads 0xEBD6C2.
constexpr TColor kSelectFill = 0xEBD6C2;  // LightenColor(kPainterSelect, 68)
// The three additions all end in a half: 95.5, 63.5 and 31.5 become 96, 64 and 32, which gives
// 160, 192 and 224. Another way of rounding would move a channel by one and fail the probes.
constexpr TColor kCheckedFill = 0xE0C0A0; // LightenColor(kPainterSelect, 50), halves to even
constexpr TColor kFace = 0xF0F0F0, kHighlight = 0xFA9630, kShadow = 0xA0A0A0; // SystemColours

// Makes a painter owned by Form, with its colours and kinds set before it is activated, so that
// its first painting already uses them. A test either deletes the painter itself or leaves that to
// the owning form. Pass Active false to get a painter that subclasses a control when
// ApplyToComponent is called by hand.
TMenuPainter* NewPainter(TCustomForm* Form, TXPControls Controls = AllXPControls, bool Active = true)
{
    auto* p = new TMenuPainter(Form);
    p->SetUseSystemColors(false);
    p->SetUseDimColor(true);
    p->SetSelectColor(kPainterSelect);
    p->SetSelectBorderColor(kPainterSelect);
    p->SetIconBackColor(kPainterIconBack);
    p->SetDisabledColor(kPainterDisabled);
    // The two menu kinds are masked out whatever the caller asks for, so these tests deal with
    // controls alone.
    p->SetXPControls(Controls & ~(XPSet(xcMainMenu) | XPSet(xcPopupMenu)));
    p->SetActive(Active);
    p->Loaded();
    return p;
}

// A control of another library, known to the painter by its class name only.
class TMaskEdit : public TCustomEdit
{
public:
    using TCustomEdit::TCustomEdit;
    std::string ClassName() const override { return "TMaskEdit"; }
};

// The window's surface as it is now, its frame included.
std::unique_ptr<TBitmap> Surface(TWinControl* Control)
{
    // Paints still waiting in the queue have to run first, or the picture would show the state
    // before the last change. This also means that calling Surface can end a subclass's
    // suspension.
    harness::Pump();
    return harness::WindowSurface(Control->Handle());
}

// The mouse over a control, as the system reports it: the cursor is put there and the control
// gets the move.
void Hover(TWinControl* Control, int FromRight = -1)
{
    RECT r;
    GetWindowRect(Control->Handle(), &r);
    // In screen coordinates: the middle of the window by default, or FromRight pixels in from its
    // right edge. For a window from 10 to 130, the default gives x = 70 and a FromRight of 5 gives
    // x = 125.
    POINT at{FromRight < 0 ? (r.left + r.right) / 2 : r.right - FromRight, (r.top + r.bottom) / 2};
    SetCursorPos(at.x, at.y);
    POINT client = at;
    // WM_MOUSEMOVE carries client coordinates, while GetWindowRect and SetCursorPos work in screen
    // coordinates.
    ScreenToClient(Control->Handle(), &client);
    SendMessageA(Control->Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(client.x, client.y));
    harness::Pump();
}

// Moves the cursor to the screen's corner and sends the control nothing, so the subclass has to
// find out by itself that the mouse has left. The wait ends after three seconds at the latest and
// its outcome is not reported, so a test that depends on it checks MouseInside afterwards.
void MouseAway(TControlSubClass* Sub)
{
    SetCursorPos(2, 2);
    harness::WaitUntil([&] {
        // Pumped inside the condition, because the subclass can learn of the leaving only while
        // messages are being handled.
        harness::Pump();
        return !Sub->MouseInside();
    }, 3000);
}

} // namespace

// ---- Selection ---------------------------------------------------------------------------------

TEST(ControlPainter, SelectsControlsByKindAndContainer)
{
    TForm* host = harness::HostForm();
    host->SetColor(kParent);
    // OnUnselected stands for a plain TCustomControl, a parent that matches no container kind.
    enum ParentKind { OnForm, OnPanel, OnGroupBox, OnToolBar, OnNamedSheet, OnUnselected };
    // One row of the table: make builds the control with the given owner, controls and containers
    // go to the painter, and selected says whether a subclass is expected. parentTag has an effect
    // only in rows with a container, since the host form's own Tag is left alone.
    struct Case
    {
        const char* what;
        std::function<TControl*(TComponent*)> make;
        TXPControls controls;
        TXPContainers containers;
        ParentKind parent;
        intptr_t tag, parentTag;
        bool selected;
    };
    auto edit = [](TComponent* o) -> TControl* { return new TEdit(o); };
    auto all = AllXPControls, everywhere = AllXPContainers;
    // Takes one kind out of a set and keeps the others, so a row that expects false shows that
    // this one kind decides.
    auto without = [](TXPControls set, int kind) { return set & ~XPSet(kind); };
    // Where two kinds could fit a control, the row removes the other one: a TBitBtn is still
    // selected without xcButton, and a TMaskEdit without xcEdit. The container rows that expect
    // true allow just the direct parent's kind, which shows that xccForm is not needed for a
    // control lying deeper.
    const Case cases[] = {
        {"edit", edit, all, everywhere, OnForm, 0, 0, true},
        {"edit without xcEdit", edit, without(all, xcEdit), everywhere, OnForm, 0, 0, false},
        {"combo box", [](TComponent* o) -> TControl* { return new TComboBox(o); }, all, everywhere, OnForm, 0, 0, true},
        {"combo box without xcCombo", [](TComponent* o) -> TControl* { return new TComboBox(o); }, without(all, xcCombo), everywhere, OnForm, 0, 0, false},
        {"check box", [](TComponent* o) -> TControl* { return new TCheckBox(o); }, all, everywhere, OnForm, 0, 0, true},
        {"check box without xcCheckBox", [](TComponent* o) -> TControl* { return new TCheckBox(o); }, without(all, xcCheckBox), everywhere, OnForm, 0, 0, false},
        {"radio button", [](TComponent* o) -> TControl* { return new TRadioButton(o); }, all, everywhere, OnForm, 0, 0, true},
        {"radio button without xcRadioButton", [](TComponent* o) -> TControl* { return new TRadioButton(o); }, without(all, xcRadioButton), everywhere, OnForm, 0, 0, false},
        {"button", [](TComponent* o) -> TControl* { return new TButton(o); }, all, everywhere, OnForm, 0, 0, true},
        {"button without xcButton", [](TComponent* o) -> TControl* { return new TButton(o); }, without(all, xcButton), everywhere, OnForm, 0, 0, false},
        {"bitmap button", [](TComponent* o) -> TControl* { return new TBitBtn(o); }, without(all, xcButton), everywhere, OnForm, 0, 0, true},
        {"bitmap button without xcBitBtn", [](TComponent* o) -> TControl* { return new TBitBtn(o); }, without(all, xcBitBtn), everywhere, OnForm, 0, 0, false},
        {"panel", [](TComponent* o) -> TControl* { return new TPanel(o); }, all, everywhere, OnForm, 0, 0, true},
        {"panel without xcPanel", [](TComponent* o) -> TControl* { return new TPanel(o); }, without(all, xcPanel), everywhere, OnForm, 0, 0, false},
        {"group box", [](TComponent* o) -> TControl* { return new TGroupBox(o); }, all, everywhere, OnForm, 0, 0, true},
        {"group box without xcGroupBox", [](TComponent* o) -> TControl* { return new TGroupBox(o); }, without(all, xcGroupBox), everywhere, OnForm, 0, 0, false},
        {"a stand-in named TMaskEdit", [](TComponent* o) -> TControl* { return new TMaskEdit(o); }, without(all, xcEdit), everywhere, OnForm, 0, 0, true},
        {"TMaskEdit without xcMaskEdit", [](TComponent* o) -> TControl* { return new TMaskEdit(o); }, without(all, xcMaskEdit), everywhere, OnForm, 0, 0, false},
        {"a label: no kind", [](TComponent* o) -> TControl* { return new TLabel(o); }, all, everywhere, OnForm, 0, 0, false},
        {"on a form without xccForm", edit, all, everywhere & ~XPSet(xccForm), OnForm, 0, 0, false},
        {"on a panel", edit, all, XPSet(xccPanel), OnPanel, 0, 0, true},
        {"on a panel without xccPanel", edit, all, everywhere & ~XPSet(xccPanel), OnPanel, 0, 0, false},
        {"on a group box", edit, all, XPSet(xccGroupBox), OnGroupBox, 0, 0, true},
        {"on a group box without xccGroupBox", edit, all, everywhere & ~XPSet(xccGroupBox), OnGroupBox, 0, 0, false},
        {"on a tool bar", edit, all, XPSet(xccToolbar), OnToolBar, 0, 0, true},
        {"on a tool bar without xccToolbar", edit, all, everywhere & ~XPSet(xccToolbar), OnToolBar, 0, 0, false},
        {"on a TdxTabSheet", edit, all, XPSet(xccTabSheet), OnNamedSheet, 0, 0, true},
        {"on a parent of no container kind", edit, all, everywhere, OnUnselected, 0, 0, false},
        {"Tag 999", edit, all, everywhere, OnForm, 999, 0, false},
        {"parent's Tag 999", edit, all, everywhere, OnPanel, 0, 999, false},
    };
    // Differs from the OnUnselected parent in nothing but its ClassName, so the row that uses it
    // passes on the name alone.
    class TdxTabSheet : public TCustomControl
    {
    public:
        using TCustomControl::TCustomControl;
        std::string ClassName() const override { return "TdxTabSheet"; }
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new painter for each row, so the count of subclasses further down starts from zero.
        TMenuPainter* p = NewPainter(host, c.controls);
        p->SetXPContainers(c.containers);
        TWinControl* parent = host;
        std::unique_ptr<TWinControl> container;
        switch (c.parent) {
        case OnPanel: container.reset(new TPanel(host)); break;
        case OnGroupBox: container.reset(new TGroupBox(host)); break;
        case OnToolBar: container.reset(new TToolBar(host)); break;
        case OnNamedSheet: container.reset(new TdxTabSheet(host)); break;
        case OnUnselected: container.reset(new TCustomControl(host)); break;
        default: break;
        }
        if (container) {
            container->SetParent(host);
            // The parent's tag is in place before the control is put on it and the painter looks
            // at either of them.
            container->SetTag(c.parentTag);
            parent = container.get();
        }
        std::unique_ptr<TControl> control(c.make(host));
        // A Tag of 999 on the control, or on the container it lies on, is expected to keep the
        // painter off it.
        control->SetTag(c.tag);
        control->SetParent(parent);
        p->ApplyToComponent(control.get(), true, true);
        EXPECT_EQ(p->SubClassOf(control.get()) != nullptr, c.selected);
        // Applied again: never a second one.
        p->ApplyToComponent(control.get(), true, true);
        // The subclasses are components of the painter, so going through its component list also
        // finds one stacked on another, which SubClassOf alone would not show. A container would
        // be counted as well, but ApplyToComponent is called for the control alone, so the
        // expected number is 1 or 0.
        int subclasses = 0;
        for (int i = 0; i < p->ComponentCount(); ++i)
            subclasses += dynamic_cast<TControlSubClass*>(p->Components(i)) != nullptr;
        EXPECT_EQ(subclasses, c.selected ? 1 : 0);
        // Freed from the inside out: the control, then its container, then the painter, so a
        // subclass still has its painter when its control goes.
        control.reset();
        container.reset();
        delete p;
    }
}

TEST(ControlPainter, RadioGroupButtonsKindChangesAndManagedForms)
{
    TForm* host = harness::HostForm();
    auto* group = new TRadioGroup(host);
    group->SetParent(host);
    group->Items()->Add("One");
    group->Items()->Add("Two");
    auto* edit = new TEdit(host);
    edit->SetParent(host);
    // The controls are already on the form at this point and ApplyToComponent is not called in
    // this test: activating the painter has to find them, the buttons inside the radio group
    // included.
    TMenuPainter* p = NewPainter(host);
    EXPECT_NE(p->SubClassOf(group), nullptr);
    // Stops the test here if the group has made no buttons, because Buttons(0) is used right
    // after.
    ASSERT_GT(group->ButtonCount(), 0);
    EXPECT_NE(p->SubClassOf(group->Buttons(0)), nullptr);
    EXPECT_NE(p->SubClassOf(edit), nullptr);
    // Changed while active: applied again at once.
    p->SetXPControls(XPSet(xcRadioButton));
    EXPECT_EQ(p->SubClassOf(edit), nullptr);
    EXPECT_EQ(p->SubClassOf(group), nullptr);
    // The group has lost its subclass while its button has one: the buttons are selected by their
    // own kind, independently of the group around them.
    EXPECT_NE(p->SubClassOf(group->Buttons(0)), nullptr);
    p->SetXPControls(XPSet(xcEdit));
    EXPECT_NE(p->SubClassOf(edit), nullptr);
    // A form painted through the manager gets its controls painted too.
    std::unique_ptr<TForm> other(CreateForm<TForm>(nullptr));
    auto* otherEdit = new TEdit(other.get());
    otherEdit->SetParent(other.get());
    harness::Pump();
    EXPECT_NE(p->SubClassOf(otherEdit), nullptr);
    // The second form goes while the painter on the host is still active, so the subclass on
    // otherEdit ends with its control and not with its painter.
    other.reset();
    delete p;
    delete group;
    delete edit;
}

// ---- Painting ------------------------------------------------------------------------------------

namespace {

// One control on the host form with a painter of its own; the host's colour is kParent.
struct Painted
{
    // Takes over the control and creates its painter after it has a parent and a place, so that
    // activation selects it. The control must not be deleted by the test, as the destructor does
    // that.
    explicit Painted(TWinControl* AControl, int Width = 120, int Height = 24)
        : Control(AControl)
    {
        TForm* host = harness::HostForm();
        host->SetColor(kParent);
        Control->SetParent(host);
        // Apart from the others: a window's DC also reaches over its siblings.
        static int next = 0;
        // Six places in two columns 200 apart and three rows 95 apart, used in turn across the
        // tests. The fourth control has spot 3 and lands at 210, 105. Six controls in a row stay
        // clear of each other as long as they are no larger than 200 by 95.
        int spot = next++ % 6;
        Control->SetBounds(10 + (spot % 2) * 200, 10 + (spot / 2) * 95, Width, Height);
        Painter = NewPainter(host);
        // Null if the painter did not select the control, which is why the tests assert Sub before
        // they rely on it. The pointer is good while the control lives and the painter stays
        // active.
        Sub = Painter->SubClassOf(Control);
        Control->Invalidate();
        harness::Pump();
    }
    ~Painted()
    {
        // The focus is taken off first so that the control is not destroyed while holding it. The
        // control then goes before its painter, the order in which the subclass is dropped
        // together with its control.
        FocusHost();
        delete Control;
        delete Painter;
    }
    // The focus away from the control (the form would hand it back to its active control).
    void FocusHost() { SetFocus(nullptr); }
    TWinControl* Control;
    TMenuPainter* Painter;
    TControlSubClass* Sub = nullptr;
};

// A point on the window's surface and the colour expected there. The coordinates count from the
// window's corner and not from the client area's, so 0 is the outermost pixel of the frame.
struct Probe
{
    const char* what;
    int x, y; // negative: from the right or bottom edge
    TColor want;
};

// Takes one picture and checks all probes against it, so they describe the same moment. The
// picture is saved before the comparison and is there to look at when a probe fails.
void ExpectPixels(TWinControl* Control, const std::string& Shot, std::initializer_list<Probe> Probes)
{
    auto s = Surface(Control);
    harness::SavePng(*s, "control-" + Shot + ".png");
    for (const Probe& p : Probes) {
        // With a width of 120, an x of -1 becomes 119, the last column.
        int x = p.x < 0 ? s->Width() + p.x : p.x, y = p.y < 0 ? s->Height() + p.y : p.y;
        EXPECT_EQ(s->Pixel(x, y), p.want) << Shot << ": " << p.what << " at " << x << "," << y;
    }
}

} // namespace

TEST(ControlPainter, EditFrames)
{
    // Declared ahead of Painted and therefore destroyed after it, so it is there for as long as
    // the control and its painter are.
    SystemColours colours;
    Painted t(new TEdit(harness::HostForm()));
    ASSERT_NE(t.Sub, nullptr);
    const int mid = 12;
    // Two sides are probed, since the left edge alone would not show that the frame runs all the
    // way round.
    ExpectPixels(t.Control, "edit-rest", {{"frame", 0, mid, kRestFrame}, {"frame top", 60, 0, kRestFrame}});
    Hover(t.Control);
    EXPECT_TRUE(t.Sub->MouseInside());
    ExpectPixels(t.Control, "edit-hot", {{"frame", 0, mid, kHotFrame}, {"frame bottom", 60, -1, kHotFrame}});
    MouseAway(t.Sub);
    EXPECT_FALSE(t.Sub->MouseInside());
    ExpectPixels(t.Control, "edit-rest-again", {{"frame", 0, mid, kRestFrame}});
    // The cursor is still in the corner from MouseAway, so the hot frame that follows can come
    // from the focus alone.
    t.Control->SetFocus();
    harness::Pump();
    ExpectPixels(t.Control, "edit-focused", {{"frame", 0, mid, kHotFrame}});
    // Without a border: hot and not focused, the mix of white and kParent (239) lightened
    // by 40: 239 + 6.4.
    t.FocusHost();
    static_cast<TEdit*>(t.Control)->SetBorderStyle(bsNone);
    t.Control->Invalidate();
    harness::Pump();
    Hover(t.Control);
    // These three checks pin down the state the probe depends on. A suspended subclass would not
    // have drawn, and a focused one would not be the case worked out above.
    EXPECT_TRUE(t.Sub->MouseInside());
    EXPECT_FALSE(t.Sub->Suspended());
    EXPECT_FALSE(t.Sub->Focused());
    ExpectPixels(t.Control, "edit-borderless-hot", {{"frame", 0, mid, 0xF5F5F5}});
}

TEST(ControlPainter, ComboBoxFramesAndButton)
{
    SystemColours colours;
    auto* combo = new TComboBox(harness::HostForm());
    combo->Items()->Add("one");
    combo->Items()->Add("two");
    Painted t(combo, 120, 24);
    ASSERT_NE(t.Sub, nullptr);
    RECT client;
    GetWindowRect(combo->Handle(), &client);
    // Measured and not taken as 24, because the system works out a combo box's height from its
    // font. The probes at h / 2 then hit the middle whatever the height is.
    int h = client.bottom - client.top;
    // The drop-down button is taken to be as wide as a scroll thumb. With 17, it begins 19 pixels
    // from the right edge, and two more pixels inwards put the probe at -17.
    int thumb = GetSystemMetrics(SM_CXHTHUMB);
    // The button's fill, at its top left inside the frames (the arrow is in its middle).
    const int bx = -2 - thumb + 2, by = 3;
    // The combo has two frames: the outermost pixel takes the parent's colour, and the visible
    // frame is drawn one pixel further in.
    ExpectPixels(combo, "combo-rest", {{"outer frame", 0, h / 2, kParent}, {"frame", 1, h / 2, kRestFrame},
                                       {"button", bx, by, kFace}});
    Hover(combo, 5); // over the drop-down button: the box's own window
    ExpectPixels(combo, "combo-hot", {{"frame", 1, h / 2, kPainterSelect}, {"button", bx, by, kSelectFill}});
    // Over its edit part it stays hot.
    ASSERT_NE(combo->EditHandle(), nullptr);
    RECT edit;
    GetWindowRect(combo->EditHandle(), &edit);
    // The edit part is a window of its own, so the mouse move goes to it and the combo's window
    // gets none. The subclass must not take that for the mouse leaving.
    SetCursorPos(edit.left + 3, (edit.top + edit.bottom) / 2);
    SendMessageA(combo->EditHandle(), WM_MOUSEMOVE, 0, MAKELPARAM(3, 3));
    // About 200 milliseconds of handling messages, to give a delayed check for the mouse leaving
    // the chance to run. Looking at MouseInside straight away could pass before such a check had
    // been made.
    for (int i = 0; i < 10; ++i) {
        Sleep(20);
        harness::Pump();
    }
    EXPECT_TRUE(t.Sub->MouseInside());
    MouseAway(t.Sub);
    EXPECT_FALSE(t.Sub->MouseInside());
    EXPECT_FALSE(t.Sub->Suspended());
    ExpectPixels(combo, "combo-rest-again", {{"button", bx, by, kFace}});
    SendMessageA(combo->Handle(), CB_SHOWDROPDOWN, TRUE, 0);
    t.Sub->PaintControl();
    // Makes sure the fill probed next comes from the open list and not from a mouse still counted
    // as inside.
    EXPECT_FALSE(t.Sub->MouseInside());
    ExpectPixels(combo, "combo-dropped", {{"button", bx, by, kCheckedFill}});
    SendMessageA(combo->Handle(), CB_SHOWDROPDOWN, FALSE, 0);
    t.FocusHost();
    // The focus counts as the mouse inside: the frame and the button are hot.
    combo->SetFocus();
    harness::Pump();
    ExpectPixels(combo, "combo-focused", {{"frame", 1, h / 2, kPainterSelect}, {"button", bx, by, kSelectFill}});
    t.FocusHost();
    // With this tag the button at rest is filled with a lighter shade of the parent's colour,
    // where it otherwise has kFace.
    combo->SetTag(1000);
    t.Sub->PaintControl();
    // kParent lightened by 16: 224 + 4.96.
    ExpectPixels(combo, "combo-tag-1000", {{"button", bx, by, 0xE5E5E5}});
}

TEST(ControlPainter, CheckBoxesAndRadioButtons)
{
    SystemColours colours;
    auto* box = new TCheckBox(harness::HostForm());
    box->SetCaption("Check");
    box->SetAllowGrayed(true);
    Painted t(box, 120, 24);
    ASSERT_NE(t.Sub, nullptr);
    // The box is a square as wide as a scroll thumb, centred in the height of 24. With a thumb of
    // 17, top is 3, and the tick's first pixel comes out at tx = 5 and ty = 10.
    int size = GetSystemMetrics(SM_CXHTHUMB), top = (24 - size) / 2;
    // The box inset 2 in the square; the tick's first pixel at 2 + (size - 4 - 7) / 2 across,
    // 2 + (size - 4 - 7) / 2 + 2 down.
    int tx = 2 + (size - 11) / 2, ty = top + 2 + (size - 11) / 2 + 2;
    ExpectPixels(box, "check-rest", {{"outside the box", 0, top + 1, kParent}, {"frame", 2, top + size / 2, kShadow},
                                     {"fill", 3, top + 3, 0xFFFFFF}});
    Hover(box);
    ExpectPixels(box, "check-hot", {{"frame", 2, top + size / 2, kPainterSelect}, {"fill", 3, top + 3, kSelectFill}});
    MouseAway(t.Sub);
    box->SetChecked(true);
    t.Sub->PaintControl();
    ExpectPixels(box, "check-checked", {{"tick", tx, ty, kHighlight}});
    box->SetFocus();
    // The key goes down here and comes up further below, so that the pressed look can be probed in
    // between. It is posted to the focused box and delivered by the pump.
    PostMessageA(box->Handle(), WM_KEYDOWN, VK_SPACE, 1);
    harness::Pump();
    EXPECT_TRUE(t.Sub->Pressed());
    ExpectPixels(box, "check-pressed", {{"tick", tx, ty, 0x000000}, {"fill", 3, top + 3, kCheckedFill}});
    // The lParam of a real key release: a repeat count of 1, with the two top bits saying that the
    // key was down and is now going up.
    PostMessageA(box->Handle(), WM_KEYUP, VK_SPACE, static_cast<LPARAM>(0xC0000001u));
    harness::Pump();
    t.FocusHost();
    // Set outright, so it does not matter which state the space bar's release has left the box in.
    box->SetState(cbGrayed);
    t.Sub->PaintControl();
    ExpectPixels(box, "check-grayed", {{"tick", tx, ty, 0x808080}, {"fill", 3, top + 3, 0xC0C0C0}});
    box->SetState(cbChecked);
    box->SetEnabled(false);
    t.Sub->PaintControl();
    ExpectPixels(box, "check-disabled", {{"tick", tx, ty, kPainterDisabled}});

    auto* radio = new TRadioButton(harness::HostForm());
    radio->SetCaption("Radio");
    // A second Painted beside the first: the radio button gets the next place and a painter of its
    // own, while the check box's painter is still active on the same form.
    Painted r(radio, 120, 24);
    radio->SetChecked(true);
    r.Sub->PaintControl();
    ExpectPixels(radio, "radio-checked", {{"inner circle", size / 2, top + size / 2, kHighlight}});
}

TEST(ControlPainter, ButtonsGroupBoxesAndPanels)
{
    SystemColours colours;
    auto* button = new TButton(harness::HostForm());
    button->SetCaption("Press");
    Painted b(button, 90, 26);
    ASSERT_NE(b.Sub, nullptr);
    // Faces: kPainterIconBack lightened by 16 (208 + 7.52) and by 40 (208 + 18.8); the bevel at rest
    // DarkenColor(clBtnShadow, 50).
    ExpectPixels(button, "button-rest", {{"face", 45, 3, 0xD8D8D8}, {"bevel bottom-right", 45, -2, 0x6E706E}});
    // Where the letters fall depends on the font, so no single pixel is probed: one black pixel in
    // the middle of the face, x from 20 to 69 and y from 8 to 17, is enough to show that the
    // caption was drawn.
    bool caption = false;
    {
        auto s = Surface(button);
        for (int y = 8; y < 18; ++y)
            for (int x = 20; x < 70; ++x)
                caption |= s->Pixel(x, y) == 0x000000;
    }
    EXPECT_TRUE(caption);
    Hover(button);
    ExpectPixels(button, "button-hot", {{"face", 45, 3, 0xE3E3E3}});
    // Pressed by the mouse (which also gives it the focus): the bevel at the top left in
    // DarkenColor(LightenColor(kPainterSelect, 60), 50).
    RECT r;
    GetClientRect(button->Handle(), &r);
    SendMessageA(button->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 10));
    harness::Pump();
    EXPECT_TRUE(b.Sub->Pressed());
    // LightenColor gives 179, 204, 230, and DarkenColor takes off 50, 48 and 50, leaving 129, 156,
    // 180, which reads 0xB49C81. Green loses slightly less than red and blue, as it does in
    // kRestFrame.
    ExpectPixels(button, "button-pressed", {{"bevel top-left", 45, 1, 0xB49C81}});
    SendMessageA(button->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(10, 10));
    MouseAway(b.Sub);

    auto* group = new TGroupBox(harness::HostForm());
    group->SetCaption("Group");
    Painted g(group, 150, 80);
    // Has the whole control painted before the call returns, so the picture does not depend on
    // which paints have run so far.
    RedrawWindow(group->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    // The flat frame in DarkenColor and LightenColor(kParent, 60) (224 + 18.6); the caption's
    // background 9 pixels in.
    ExpectPixels(group, "group-box", {{"dark line", 0, 40, kRestFrame}, {"light line", 1, 40, 0xF3F3F3},
                                      {"caption background", 9, 1, kParent}});

    auto* panel = new TPanel(harness::HostForm());
    // A colour unlike the parent's, so the bevel's shades show that they are derived from the
    // panel's own colour.
    panel->SetColor(0xC0C0C0);
    Painted p(panel, 100, 40);
    RedrawWindow(panel->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    // Raised: light (192 + 37.8) at the top left, dark (192 - 60, 192 - 58) at the bottom right.
    ExpectPixels(panel, "panel-raised", {{"left", 0, 20, 0xE6E6E6}, {"right", -1, 20, 0x848684}});
    // The same two shades change sides, so a bevel drawn without regard to BevelOuter would fail
    // one of the two pictures.
    panel->SetBevelOuter(bvLowered);
    RedrawWindow(panel->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    ExpectPixels(panel, "panel-lowered", {{"left", 0, 20, 0x848684}, {"right", -1, 20, 0xE6E6E6}});
}

TEST(ControlPainter, TheFocusShowsAsTheMouseInside)
{
    SystemColours colours;
    auto* button = new TButton(harness::HostForm());
    button->SetCaption("Focus");
    Painted b(button, 90, 26);
    ASSERT_NE(b.Sub, nullptr);
    // With the cursor in the corner from the start, whatever turns the button hot below is the
    // focus.
    SetCursorPos(2, 2);
    // Faces as in ButtonsGroupBoxesAndPanels: at rest and hot.
    ExpectPixels(button, "button-unfocused", {{"face", 45, 3, 0xD8D8D8}});
    button->SetFocus(); // from the keyboard's side: the mouse stays away
    harness::Pump();
    EXPECT_TRUE(b.Sub->MouseInside());
    EXPECT_TRUE(b.Sub->Focused());
    ExpectPixels(button, "button-focused", {{"face", 45, 3, 0xE3E3E3}});
    b.FocusHost();
    harness::Pump();
    EXPECT_FALSE(b.Sub->MouseInside());
    ExpectPixels(button, "button-focus-gone", {{"face", 45, 3, 0xD8D8D8}});
}

TEST(ControlPainter, NothingIsDrawnBetweenAMoveAndTheNextPaint)
{
    SystemColours colours;
    Painted t(new TEdit(harness::HostForm()));
    ExpectPixels(t.Control, "edit-before-move", {{"frame", 0, 12, kRestFrame}});
    t.Control->SetLeft(t.Control->Left() + 10); // WM_WINDOWPOSCHANGED
    EXPECT_TRUE(t.Sub->Suspended());
    // Performed directly, without pumping, so the state changes while the paint that would end the
    // suspension is still waiting.
    t.Control->Perform(CM_MOUSEENTER);
    EXPECT_TRUE(t.Sub->MouseInside());
    // Copies one pixel of the left frame straight from the window's DC. Surface would not do here:
    // it pumps, the waiting paint would run, and the subclass would no longer be suspended.
    auto pixel = [&] {
        TBitmap one(1, 1);
        HDC dc = GetWindowDC(t.Control->Handle());
        BitBlt(one.Canvas()->Handle(), 0, 0, 1, 1, dc, 0, 12, SRCCOPY);
        ReleaseDC(t.Control->Handle(), dc);
        return one.Pixel(0, 0);
    };
    EXPECT_NE(pixel(), kHotFrame); // not drawn while suspended
    // The next paint resumes, and draws the state reached meanwhile.
    t.Control->Invalidate();
    harness::Pump();
    EXPECT_FALSE(t.Sub->Suspended());
    EXPECT_EQ(pixel(), kHotFrame);
}

// ---- Behaviour -----------------------------------------------------------------------------------

TEST(ControlPainter, DoubleClickIsASecondPress)
{
    // No pixel is compared in this test, so it needs no SystemColours.
    Painted t(new TButton(harness::HostForm()), 90, 26);
    int clicks = 0;
    t.Control->SetOnClick([&](TObject*) { ++clicks; });
    // The last argument asks for a double click. Its second press reaches the window as a
    // different message from the first, and the button has to count it as a click too.
    harness::Click(t.Control->Handle(), 10, 10, true);
    EXPECT_EQ(clicks, 2);
}

TEST(ControlPainter, DeactivationGivesEditsTheirFramesBack)
{
    TForm* host = harness::HostForm();
    auto* plain = new TEdit(host);
    plain->SetParent(host);
    // This edit has no border before the painter comes. It has to be without one afterwards as
    // well, which shows that each edit gets its own style back and not one fixed style.
    auto* flat = new TEdit(host);
    flat->SetParent(host);
    flat->SetBorderStyle(bsNone);
    TMenuPainter* p = NewPainter(host);
    // While painted, the edit has its sunken edge turned off, in the property and in the window's
    // style, which leaves the frame to the painter.
    EXPECT_FALSE(plain->Ctl3D());
    EXPECT_FALSE(GetWindowLongPtrA(plain->Handle(), GWL_EXSTYLE) & WS_EX_CLIENTEDGE);
    p->SetActive(false);
    EXPECT_TRUE(plain->Ctl3D());
    EXPECT_EQ(plain->BorderStyle(), bsSingle);
    EXPECT_TRUE(GetWindowLongPtrA(plain->Handle(), GWL_EXSTYLE) & WS_EX_CLIENTEDGE);
    EXPECT_TRUE(flat->Ctl3D());
    EXPECT_EQ(flat->BorderStyle(), bsNone);
    EXPECT_EQ(p->SubClassOf(plain), nullptr);
    delete p;
    delete plain;
    delete flat;
}

// A subclass whose painter is no longer active ends at its control's next message; that message
// keeps the control's own answer.
TEST(ControlPainter, TheFirstMessageAfterDeactivationIsAnsweredTruly)
{
    TForm* host = harness::HostForm();
    auto* combo = new TComboBox(host);
    combo->SetParent(host);
    combo->Items()->Add("zero");
    combo->Items()->Add("one");
    combo->Items()->Add("two");
    combo->SetItemIndex(2);
    auto* edit = new TEdit(host);
    edit->SetParent(host);
    edit->SetText("a longer text");
    // An inactive painter selects nothing by itself, and the two calls below put the subclasses on
    // by hand. That is how the test gets a subclass whose painter is not active.
    TMenuPainter* p = NewPainter(host, AllXPControls, false);
    p->ApplyToComponent(combo, true);
    p->ApplyToComponent(edit, true);
    ASSERT_NE(p->SubClassOf(combo), nullptr);
    // Item 2 was selected above, and 2 is also what the message must return, although handling it
    // ends the subclass, as the next check shows.
    EXPECT_EQ(SendMessageA(combo->Handle(), CB_GETCURSEL, 0, 0), 2);
    EXPECT_EQ(p->SubClassOf(combo), nullptr);
    // The text has 13 characters. A second kind of control with a different message shows that the
    // answer is kept here too.
    EXPECT_EQ(SendMessageA(edit->Handle(), WM_GETTEXTLENGTH, 0, 0), 13);
    EXPECT_EQ(p->SubClassOf(edit), nullptr);
    EXPECT_TRUE(edit->Ctl3D());
    delete p;
    delete combo;
    delete edit;
}

// ---- Lifecycle -------------------------------------------------------------------------------------

namespace {

// True when the outermost window procedure is not a subclass's. It looks at the top of the chain
// alone and does not tell whether a subclass lies further down.
bool OwnProcedure(TControl* Control)
{
    return Control->WindowProc().target<TControlSubClass::Procedure>() == nullptr;
}

// The control handles a paint, a mouse move and its own destruction.
void Exercise(TWinControl* Control)
{
    // Paints client area and frame before the call returns, whether or not a subclass is still in
    // place. Exercise deletes the control at its end, so callers must not touch the pointer
    // afterwards.
    RedrawWindow(Control->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_UPDATENOW);
    SendMessageA(Control->Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(3, 3));
    harness::Pump();
    delete Control;
    harness::Pump();
}

// Counts the subclasses of all the painter's controls. A test that expects 1 thereby rules out
// both a missing subclass and a stacked one.
int SubClassCount(TMenuPainter* Painter)
{
    int n = 0;
    for (int i = 0; i < Painter->ComponentCount(); ++i)
        n += dynamic_cast<TControlSubClass*>(Painter->Components(i)) != nullptr;
    return n;
}

// A form made as the start form is: its controls and then its painter created in its constructor.
class ControlsForm : public TForm
{
public:
    // The form owns all three components, so the class needs no destructor. With WithPainter false
    // it serves as a form that can only be painted by another form's painter.
    explicit ControlsForm(TComponent* AOwner, bool WithPainter) : TForm(AOwner)
    {
        Edit = new TEdit(this);
        Edit->SetParent(this);
        Combo = new TComboBox(this);
        Combo->SetParent(this);
        Combo->SetTop(40);
        if (WithPainter)
            Painter = NewPainter(this);
    }
    TEdit* Edit;
    TComboBox* Combo;
    TMenuPainter* Painter = nullptr;
};

} // namespace

TEST(ControlPainter, LifecycleOrders)
{
    TForm* host = harness::HostForm();
    // Each order is a function of its own, so a failed ASSERT leaves just that order and the
    // remaining ones still run.
    const struct
    {
        const char* what;
        std::function<void()> run;
    } orders[] = {
        {"the painter freed first",
         [&] {
             auto* edit = new TEdit(host);
             edit->SetParent(host);
             TMenuPainter* p = NewPainter(host);
             ASSERT_FALSE(OwnProcedure(edit));
             delete p;
             EXPECT_TRUE(OwnProcedure(edit));
             EXPECT_TRUE(edit->Ctl3D());
             Exercise(edit);
         }},
        {"the control freed first, with a window",
         [&] {
             auto* edit = new TEdit(host);
             edit->SetParent(host);
             TMenuPainter* p = NewPainter(host);
             // Makes sure there is a window, so that freeing the edit also destroys one. The order
             // after this covers an edit that has none.
             edit->HandleNeeded();
             delete edit;
             EXPECT_EQ(SubClassCount(p), 0);
             delete p;
         }},
        {"the control freed without a window",
         [&] {
             // On a panel that has no window (and no parent) itself.
             std::unique_ptr<TPanel> panel(new TPanel(host));
             auto* edit = new TEdit(host);
             edit->SetParent(panel.get());
             TMenuPainter* p = NewPainter(host);
             // The one subclass is the edit's. It was put on without creating a window, as the
             // next check confirms, so freeing the edit has to remove it without any window being
             // destroyed.
             EXPECT_EQ(SubClassCount(p), 1);
             EXPECT_FALSE(edit->HandleAllocated());
             delete edit;
             EXPECT_EQ(SubClassCount(p), 0);
             delete p;
         }},
        {"the control freed right after a move",
         [&] {
             auto* edit = new TEdit(host);
             edit->SetParent(host);
             TMenuPainter* p = NewPainter(host);
             edit->SetBounds(5, 5, 100, 22);
             // The move has suspended the subclass and nothing is pumped before the delete, so the
             // control goes before a paint could resume it.
             ASSERT_TRUE(p->SubClassOf(edit)->Suspended());
             delete edit;
             EXPECT_EQ(SubClassCount(p), 0);
             delete p;
         }},
        {"Active off and on again",
         [&] {
             auto* edit = new TEdit(host);
             edit->SetParent(host);
             TMenuPainter* p = NewPainter(host);
             p->SetActive(false);
             EXPECT_TRUE(OwnProcedure(edit));
             p->SetActive(true);
             // One and not two: switching back on must not leave the earlier subclass underneath
             // the new one.
             EXPECT_EQ(SubClassCount(p), 1);
             Exercise(edit);
             delete p;
         }},
        {"OverrideOwnerDraw toggled while active",
         [&] {
             auto* edit = new TEdit(host);
             edit->SetParent(host);
             TMenuPainter* p = NewPainter(host);
             // Changing the property on an active painter must leave the edit with a single
             // subclass, and one that still works, which Exercise then tries.
             p->SetOverrideOwnerDraw(true);
             p->SetOverrideOwnerDraw(false);
             EXPECT_EQ(SubClassCount(p), 1);
             Exercise(edit);
             delete p;
         }},
        {"two painters on one form, freed in creation order",
         [&] {
             auto* edit = new TEdit(host);
             edit->SetParent(host);
             TMenuPainter* a = NewPainter(host);
             TMenuPainter* b = NewPainter(host);
             // b was made last, so its subclass lies on top of a's for the same edit.
             ASSERT_NE(b->SubClassOf(edit), nullptr);
             delete a; // below b's: stays in the chain as a pass-through
             EXPECT_FALSE(OwnProcedure(edit));
             RedrawWindow(edit->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_UPDATENOW);
             harness::Pump();
             // Both painters are gone now, and Exercise sends the edit its messages and frees it
             // with no painter left.
             delete b;
             Exercise(edit);
         }},
        {"two painters on one form, freed in reverse",
         [&] {
             auto* edit = new TEdit(host);
             edit->SetParent(host);
             TMenuPainter* a = NewPainter(host);
             TMenuPainter* b = NewPainter(host);
             delete b;
             EXPECT_FALSE(OwnProcedure(edit)); // a's again
             EXPECT_NE(a->SubClassOf(edit), nullptr);
             delete a;
             EXPECT_TRUE(OwnProcedure(edit));
             Exercise(edit);
         }},
        {"the role holder freed with a second painter: the other form's controls are copied",
         [&] {
             std::unique_ptr<ControlsForm> a(CreateForm<ControlsForm>(nullptr, true));
             std::unique_ptr<ControlsForm> e(CreateForm<ControlsForm>(nullptr, true));
             std::unique_ptr<ControlsForm> other(CreateForm<ControlsForm>(nullptr, false));
             other->Show();
             harness::Pump();
             // Of the two painters the first one made holds the role, so the form without a
             // painter is painted by a's. The orders after this rest on that.
             ASSERT_EQ(MenuPainterManager->RoleHolder(), a->Painter);
             ASSERT_NE(a->Painter->SubClassOf(other->Edit), nullptr);
             TControlSubClass* before = a->Painter->SubClassOf(other->Edit);
             // Read before a goes, because the subclass that before points to does not outlive its
             // painter.
             bool wasSuspended = before->Suspended();
             a.reset();
             // Freeing a has to bring about the handover by itself, as nothing is pumped or
             // applied between the two lines.
             TControlSubClass* moved = e->Painter->SubClassOf(other->Edit);
             ASSERT_NE(moved, nullptr);
             EXPECT_EQ(moved->Suspended(), wasSuspended);
             EXPECT_FALSE(other->Edit->Ctl3D()); // still painted
             harness::Pump();
             EXPECT_EQ(SubClassCount(e->Painter), 4); // its own two and the copied two, not stacked
             Exercise(other->Edit);
             other.reset();
         }},
        {"the role holder freed without a candidate and without a main form: restored",
         [&] {
             // A main form could take part in what happens when the role holder goes, so this
             // order first makes sure there is none.
             ASSERT_EQ(Application->MainForm(), nullptr);
             std::unique_ptr<ControlsForm> a(CreateForm<ControlsForm>(nullptr, true));
             std::unique_ptr<ControlsForm> other(CreateForm<ControlsForm>(nullptr, false));
             harness::Pump();
             ASSERT_NE(a->Painter->SubClassOf(other->Edit), nullptr);
             a.reset();
             EXPECT_TRUE(OwnProcedure(other->Edit));
             EXPECT_TRUE(OwnProcedure(other->Combo));
             EXPECT_TRUE(other->Edit->Ctl3D());
             Exercise(other->Edit);
         }},
        {"a form like the start form: its children go before its painter",
         [&] {
             // There is nothing to compare inside this order: it has to run without failing, and
             // the loop then checks that the painter is gone along with its form.
             auto* form = CreateForm<ControlsForm>(nullptr, true);
             form->Show();
             harness::Pump();
             delete form;
         }},
    };
    for (const auto& o : orders) {
        SCOPED_TRACE(o.what);
        o.run();
        harness::Pump();
        // The manager exists only as long as there are painters. If an order left one behind, it
        // would show here instead of disturbing the next order.
        EXPECT_EQ(MenuPainterManager, nullptr);
    }
}

// ---- GDI objects -----------------------------------------------------------------------------

TEST(ControlPainter, PaintsLeakNoGdiObjects)
{
    SystemColours colours;
    TForm* host = harness::HostForm();
    std::vector<TWinControl*> controls = {new TEdit(host), new TComboBox(host), new TCheckBox(host),
                                          new TRadioButton(host), new TButton(host), new TGroupBox(host),
                                          new TPanel(host)};
    int y = 0;
    for (TWinControl* c : controls) {
        c->SetParent(host);
        // The controls are 30 high and their rows 35 apart, so painting one does not reach over
        // another.
        c->SetBounds(10, y, 120, 30);
        c->SetText("Text");
        y += 35;
    }
    TMenuPainter* p = NewPainter(host);
    harness::Pump();
    // One step of the load. Every fourth step moves the focus, in turn to the control and to the
    // host. Odd steps let the mouse in and even ones let it out.
    auto cycle = [&](TWinControl* c, int i) {
        if (i % 4 == 0)
            SetFocus(i % 8 == 0 ? c->Handle() : host->Handle());
        // Sent directly and without moving the cursor, which keeps the thousands of repaints quick
        // and free of waiting.
        c->Perform(i % 2 ? CM_MOUSEENTER : CM_MOUSELEAVE); // each repaints
        if (c->ClassName() == "TGroupBox" || c->ClassName() == "TPanel")
            SendMessageA(c->Handle(), WM_PAINT, 0, 0);
    };
    for (TWinControl* c : controls) {
        ASSERT_NE(p->SubClassOf(c), nullptr) << c->ClassName();
        // What the system makes once for a control (caret, cached DCs) is made before counting.
        for (int i = 0; i < 200; ++i)
            cycle(c, i);
        // Counted for one control at a time, so a leak is reported with its class name. Steps 199
        // and 999 both end with the mouse inside and the focus on the host, so the two counts
        // compare the same state. A single object lost per step would make the second count 1000
        // higher.
        int before = harness::GdiObjectCount();
        for (int i = 0; i < 1000; ++i)
            cycle(c, i);
        EXPECT_EQ(harness::GdiObjectCount(), before) << c->ClassName();
    }
    // The painter goes first and has to give all seven controls their own procedures back before
    // they are freed.
    delete p;
    for (TWinControl* c : controls)
        delete c;
}
