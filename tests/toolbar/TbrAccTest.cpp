// The accessibility objects of views and viewers, taken as clients take them: through
// AccessibleObjectFromWindow, which sends the window WM_GETOBJECT.
#include "ui/toolbar/TbrAcc.h"

#include "TbrViewHost.h"
#include "WindowHarness.h"
#include "framework/ExtCtrls.h"
#include "framework/Forms.h"
#include "framework/Menus.h"
#include "support/UniSysUtils.h"

#include <gtest/gtest.h>
#include <oleacc.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tbracc {

using tbrview::TViewHost;

// A COM reference the test owns.
template <class T> class Ref
{
public:
    // An empty Ref holds null, which the destructor accepts, so a Ref can be declared first and
    // filled later through Out() or by a move.
    Ref() = default;
    // Takes over the reference P already carries and adds none, so the caller must not release P
    // itself. Null is allowed, as when ChildOf passes nullptr for a failed call.
    explicit Ref(T* P) : FP(P) {}
    // The source is set to null so that its destructor releases nothing. With copying deleted, one
    // reference is released by one Ref.
    Ref(Ref&& Other) noexcept : FP(Other.FP) { Other.FP = nullptr; }
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    Ref& operator=(Ref&& Other) noexcept
    {
        // Without this check a self-move would release the object in Reset() and then copy back
        // the null that Reset() left, losing the reference.
        if (this != &Other) {
            Reset();
            FP = Other.FP;
            Other.FP = nullptr;
        }
        return *this;
    }
    ~Ref() { Reset(); }
    void Reset()
    {
        if (FP)
            FP->Release();
        // Null after the release turns a second Reset(), and the destructor that follows one, into
        // a no-op. The test of the freed view resets its Refs early and relies on this.
        FP = nullptr;
    }
    T* Get() const { return FP; }
    T* operator->() const { return FP; }
    explicit operator bool() const { return FP != nullptr; }
    T** Out()
    {
        // The callee overwrites the pointer without looking at it, so a reference still held has
        // to be dropped first or it would leak.
        Reset();
        return &FP;
    }
    // For QueryInterface and AccessibleObjectFromWindow, which write their result through a
    // void**. T must match the interface id passed along with it, since the cast checks nothing.
    void** OutVoid() { return reinterpret_cast<void**>(Out()); }

private:
    T* FP = nullptr;
};

// A child id as IAccessible takes it: a VARIANT of type VT_I4. It owns no memory, so it can be
// copied freely and needs no VariantClear.
VARIANT Id(LONG N)
{
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = N;
    return v;
}

// CHILDID_SELF is 0 and names the object itself; positive ids name its children, counted from 1.
const VARIANT Self = Id(CHILDID_SELF);


// Whether two interface pointers are one object.
bool SameObject(IUnknown* A, IUnknown* B)
{
    // Null is equal to nothing, not even to another null, so a comparison in which both objects
    // are missing fails instead of passing by accident.
    if (!A || !B)
        return false;
    // COM promises a stable pointer for IUnknown alone: an object's IDispatch and IAccessible
    // pointers may differ in value. Both sides are therefore asked for IUnknown, and those two
    // answers are compared.
    Ref<IUnknown> a, b;
    A->QueryInterface(IID_IUnknown, a.OutVoid());
    B->QueryInterface(IID_IUnknown, b.OutVoid());
    return a.Get() == b.Get();
}

// A string answer: the code and the text (the BSTR freed).
struct TextAnswer
{
    // Code, Text and Null are compared together by the defaulted operator==. Null keeps a null
    // BSTR apart from an empty one, since both give an empty Text.
    HRESULT Code;
    std::wstring Text;
    bool Null;
    bool operator==(const TextAnswer&) const = default;
};

void PrintTo(const TextAnswer& A, std::ostream* Out)
{
    *Out << "{0x" << std::hex << static_cast<unsigned long>(A.Code) << std::dec << ", ";
    if (A.Null)
        *Out << "null";
    else
        for (wchar_t c : A.Text)
            *Out << (c >= 32 && c < 127 ? std::string(1, static_cast<char>(c)) : "\\u" + std::to_string(c));
    *Out << "}";
}

// Takes ownership of the BSTR: the text is copied by its stored length, so embedded nulls survive,
// and the string is then freed. A null BSTR is accepted and recorded in Null. The caller must not
// touch the string afterwards.
TextAnswer Given(HRESULT Code, BSTR Text)
{
    TextAnswer answer{Code, Text ? std::wstring(Text, SysStringLen(Text)) : std::wstring(), Text == nullptr};
    SysFreeString(Text);
    return answer;
}
// The expected answer of a call that succeeds with a string, even an empty one; a null string with
// S_OK does not equal it.
TextAnswer Text(const std::wstring& S)
{
    return {S_OK, S, false};
}
// The expected answer when an object has no such text: S_FALSE together with a null string.
// S_FALSE with an empty but non-null string would not match.
const TextAnswer NoText{S_FALSE, L"", true};

using TextGetter = HRESULT (STDMETHODCALLTYPE IAccessible::*)(VARIANT, BSTR*);
using VariantGetter = HRESULT (STDMETHODCALLTYPE IAccessible::*)(VARIANT, VARIANT*);

// A string operation's answer for the object itself; the out-parameter starts as garbage, so
// an answer that leaves it unset shows.
TextAnswer TextOf(IAccessible* A, TextGetter Get)
{
    // Address 1 is not a string, so if the getter left it alone, reading its length would fault
    // rather than pass for a null answer.
    BSTR s = reinterpret_cast<BSTR>(1);
    HRESULT hr = (A->*Get)(Self, &s);
    return Given(hr, s);
}
TextAnswer NameOf(IAccessible* A)
{
    return TextOf(A, &IAccessible::get_accName);
}
TextAnswer ShortcutOf(IAccessible* A)
{
    return TextOf(A, &IAccessible::get_accKeyboardShortcut);
}
TextAnswer ActionOf(IAccessible* A)
{
    return TextOf(A, &IAccessible::get_accDefaultAction);
}

// A VT_I4 answer (role, state); -1 for any other type.
LONG NumberOf(VariantGetter Get, IAccessible* A)
{
    // 0 is a valid state, which the view's own object gives, so a failed or wrongly typed answer
    // has to be told apart by -1. The variant is cleared on that path because it may hold a string
    // or an object; a VT_I4 has nothing to free.
    VARIANT v;
    VariantInit(&v);
    if ((A->*Get)(Self, &v) != S_OK || v.vt != VT_I4) {
        VariantClear(&v);
        return -1;
    }
    return v.lVal;
}
LONG RoleOf(IAccessible* A)
{
    return NumberOf(&IAccessible::get_accRole, A);
}
LONG StateOf(IAccessible* A)
{
    return NumberOf(&IAccessible::get_accState, A);
}

// The object a client gets for a window's client area. The interface is named by __uuidof:
// libuuid defines IID_IAccessible twice, once with another value, and the linker may take
// either.
Ref<IAccessible> ClientObject(HWND Wnd)
{
    Ref<IAccessible> object;
    // OBJID_CLIENT is a negative LONG while the function takes a DWORD, hence the cast.
    const DWORD client = static_cast<DWORD>(OBJID_CLIENT);
    // EXPECT and not ASSERT, because ASSERT returns without a value and cannot stand in a function
    // that returns one. On failure the Ref comes back empty, so callers assert on it before using
    // it.
    EXPECT_EQ(AccessibleObjectFromWindow(Wnd, client, __uuidof(IAccessible), object.OutVoid()), S_OK);
    return object;
}

// An IDispatch answer as IAccessible.
Ref<IAccessible> AsAccessible(IDispatch* D)
{
    // QueryInterface adds a reference of its own, which the returned Ref owns. The reference
    // behind D stays with the caller, who still has to release it. A null D, or an object without
    // IAccessible, gives an empty Ref.
    Ref<IAccessible> object;
    if (D)
        D->QueryInterface(__uuidof(IAccessible), object.OutVoid());
    return object;
}

Ref<IAccessible> ChildOf(IAccessible* A, LONG N, HRESULT* Code = nullptr)
{
    // Starts as a non-null garbage pointer, so a failing call that forgets to set it to null is
    // caught by the check below.
    IDispatch* child = reinterpret_cast<IDispatch*>(1);
    HRESULT hr = A->get_accChild(Id(N), &child);
    if (Code)
        *Code = hr;
    // Owned on S_OK alone; on any other code the pointer may still be the garbage value and must
    // not be released.
    Ref<IDispatch> held(hr == S_OK ? child : nullptr);
    EXPECT_TRUE(hr == S_OK || child == nullptr) << "an out-parameter left unset";
    return AsAccessible(held.Get());
}

// The object behind a VARIANT answer (VT_DISPATCH), the variant cleared.
Ref<IAccessible> ObjectIn(VARIANT& V)
{
    // The Ref takes its own reference before VariantClear drops the one in the variant; the other
    // way round the object could die in between. V is empty afterwards, so an answer can be read
    // through here once.
    Ref<IAccessible> object = V.vt == VT_DISPATCH ? AsAccessible(V.pdispVal) : Ref<IAccessible>();
    VariantClear(&V);
    return object;
}

class TbrAcc : public testing::Test
{
protected:
    void SetUp() override
    {
        // The library's initialization step initializes COM; a test that stopped and started
        // the library added it again.
        Application->Initialize();
        // A failed ASSERT in SetUp makes GoogleTest skip the test body, so no test runs without
        // the accessibility support.
        ASSERT_TRUE(InitAccessibility());
    }

    // The host laid out and shown on the host form, which is the active window.
    static void Show(TViewHost& Host)
    {
        // The order matters for the states read later: the viewer cases below expect state 0 and
        // no default action from an item in an inactive window, so the form is made active after
        // it is shown and before any object is asked.
        Host.ShowLaidOut();
        SetActiveWindow(harness::HostForm()->Handle());
        harness::Pump();
    }
};

// ---- The view's object ---------------------------------------------------------------------

TEST_F(TbrAcc, ClientsTakeTheViewObjectFromTheHostAndFromAPopup)
{
    TViewHost host;
    TTbrCustomItem* file = host.Add("ファイル(&F)", nullptr, DefaultItemStyle | isHasSubmenu);
    host.Add("開く(&O)", file);
    host.Add("編集(&E)");
    Show(host);
    // Has to come before the first ClientObject call, because the request itself is what makes the
    // view create its object.
    EXPECT_EQ(host.View->AccObject(), nullptr) << "made before anyone asked";

    Ref<IAccessible> bar = ClientObject(host.Handle());
    ASSERT_TRUE(bar);
    // Within one process the client receives the view's own object and not a proxy, so identity
    // can be compared directly.
    EXPECT_TRUE(SameObject(bar.Get(), host.View->AccObject()));
    EXPECT_EQ(RoleOf(bar.Get()), ROLE_SYSTEM_TOOLBAR);

    // ShowChildPopup is given no viewer, so the opener is selected first.
    host.View->SelectViewer(host.ViewerOf(file));
    ASSERT_TRUE(host.View->ShowChildPopup(false));
    harness::Pump();
    TTbrView* drop = host.View->OpenViewerView();
    Ref<IAccessible> popup = ClientObject(host.View->OpenViewerWindow()->Handle());
    ASSERT_TRUE(popup);
    EXPECT_TRUE(SameObject(popup.Get(), drop->AccObject()));
    EXPECT_EQ(RoleOf(popup.Get()), ROLE_SYSTEM_MENUPOPUP);
    // The drop-down is named after its opener, with the accelerator mark removed: "ファイル(&F)" is
    // read as "ファイル(F)".
    EXPECT_EQ(NameOf(popup.Get()), Text(L"ファイル(F)"));

    // The drop-down hangs below its opener, which counts it as its one child.
    Ref<IAccessible> opener = ChildOf(bar.Get(), 1);
    // get_accParent hands over a reference. It is put into a Ref at once so that it is released
    // however the checks below turn out.
    IDispatch* parent = nullptr;
    ASSERT_EQ(popup->get_accParent(&parent), S_OK);
    Ref<IDispatch> heldParent(parent);
    EXPECT_TRUE(SameObject(parent, opener.Get()));
    long count = -1;
    EXPECT_EQ(opener->get_accChildCount(&count), S_OK);
    EXPECT_EQ(count, 1);
    // The temporary Refs live until the end of the full expression, so the raw pointers from Get()
    // stay valid during the comparison.
    EXPECT_TRUE(SameObject(ChildOf(opener.Get(), 1).Get(), popup.Get()));
    VARIANT first;
    EXPECT_EQ(opener->accNavigate(NAVDIR_FIRSTCHILD, Self, &first), S_OK);
    EXPECT_TRUE(SameObject(ObjectIn(first).Get(), popup.Get()));
    // The action follows the popup: an item with a submenu offers "Open" while closed and "Close"
    // while its drop-down is shown.
    EXPECT_EQ(ActionOf(opener.Get()), Text(L"Close"));
    Ref<IAccessible> line = ChildOf(popup.Get(), 1);
    ASSERT_TRUE(line);
    EXPECT_EQ(NameOf(line.Get()), Text(L"開く(O)"));
    EXPECT_EQ(ShortcutOf(line.Get()), Text(L"o")) << "alone in a drop-down";
    EXPECT_EQ(RoleOf(line.Get()), ROLE_SYSTEM_MENUITEM);

    // Other objects than the client area are the system's.
    EXPECT_EQ(SendMessageA(host.Handle(), WM_GETOBJECT, 0, static_cast<LPARAM>(OBJID_WINDOW)), 0);
    host.View->HideChildPopups();
}

TEST_F(TbrAcc, ViewChildrenAreTheAccessibleViewersAndIdsAreChecked)
{
    TViewHost host;
    TTbrCustomItem* a = host.Add("A");
    TTbrCustomItem* b = host.Add("B");
    host.Add("", nullptr, isSeparator);
    TTbrCustomItem* c = host.Add("C");
    host.Add("D")->SetVisible(false);
    Show(host);
    Ref<IAccessible> bar = ClientObject(host.Handle());
    ASSERT_TRUE(bar);

    long count = -1;
    ASSERT_EQ(bar->get_accChildCount(&count), S_OK);
    // Ids run over the shown viewers from 1: A is 1, B is 2, the separator 3 and C 4. The hidden D
    // gets no id, which makes 5 the first id out of range.
    EXPECT_EQ(count, 4) << "A, B, the separator and C; the hidden D is not shown";

    struct Case
    {
        LONG Id;
        HRESULT Code;
        // A function and not a pointer, because the table is built before any child has been asked
        // for. The loop calls it after ChildOf, when an object that is made on request exists.
        std::function<IUnknown*()> Object; // nullptr: none
    };
    const std::vector<Case> cases = {
        {0, S_OK, [&] { return static_cast<IUnknown*>(host.View->AccObject()); }},
        {1, S_OK, [&] { return static_cast<IUnknown*>(host.ViewerOf(a)->AccObject()); }},
        {2, S_OK, [&] { return static_cast<IUnknown*>(host.ViewerOf(b)->AccObject()); }},
        {4, S_OK, [&] { return static_cast<IUnknown*>(host.ViewerOf(c)->AccObject()); }},
        {5, E_INVALIDARG, nullptr},
        {-1, E_INVALIDARG, nullptr},
        {-5, E_INVALIDARG, nullptr},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.Id);
        HRESULT hr = 0;
        Ref<IAccessible> child = ChildOf(bar.Get(), test.Id, &hr);
        EXPECT_EQ(hr, test.Code);
        if (test.Object)
            EXPECT_TRUE(SameObject(child.Get(), test.Object()));
        else
            EXPECT_FALSE(child);
    }
    // The id "1" as a string is refused, not converted to the number 1, and the out-parameter must
    // still be set to null.
    VARIANT name;
    VariantInit(&name);
    name.vt = VT_BSTR;
    name.bstrVal = SysAllocString(L"1");
    IDispatch* child = reinterpret_cast<IDispatch*>(1);
    EXPECT_EQ(bar->get_accChild(name, &child), E_INVALIDARG);
    EXPECT_EQ(child, nullptr);
    VariantClear(&name);

    // Left uninitialised on purpose of the contract: accNavigate has to set it on each outcome.
    // ObjectIn clears it between the successful calls, so no reference is left behind when the
    // next call overwrites it.
    VARIANT end;
    EXPECT_EQ(bar->accNavigate(NAVDIR_FIRSTCHILD, Self, &end), S_OK);
    EXPECT_TRUE(SameObject(ObjectIn(end).Get(), ChildOf(bar.Get(), 1).Get()));
    EXPECT_EQ(bar->accNavigate(NAVDIR_LASTCHILD, Self, &end), S_OK);
    EXPECT_TRUE(SameObject(ObjectIn(end).Get(), host.ViewerOf(c)->AccObject()));
    // The view's object gives no sibling, so the answer is S_FALSE with an empty variant; that
    // differs from the E_INVALIDARG below, where the start id is not CHILDID_SELF.
    EXPECT_EQ(bar->accNavigate(NAVDIR_NEXT, Self, &end), S_FALSE);
    EXPECT_EQ(end.vt, VT_EMPTY);
    EXPECT_EQ(bar->accNavigate(NAVDIR_FIRSTCHILD, Id(1), &end), E_INVALIDARG);
}

TEST_F(TbrAcc, ViewNameRoleShortcutAndLocation)
{
    struct Case
    {
        const char* Kind;
        bool Toolbar;
        bool MenuBar;
        LONG Role;
        TextAnswer Shortcut;
    };
    const Case cases[] = {
        {"toolbar", true, false, ROLE_SYSTEM_TOOLBAR, NoText},
        {"menu bar", true, true, ROLE_SYSTEM_MENUBAR, Text(UniAnsiToWide(AltKeyName()))},
        {"menu lines", false, false, ROLE_SYSTEM_MENUPOPUP, NoText},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.Kind);
        TViewHost host(test.Toolbar);
        // Set before the layout and before the object is first asked for. The flag turns the role
        // from toolbar to menu bar and gives the view a shortcut, the name of the Alt key.
        host.View->SetMenuBar(test.MenuBar);
        host.Add("表示(&V)");
        // In Shift-JIS the second byte of ソ is 0x5C, the code of the backslash, so the name also
        // catches a conversion that works byte by byte.
        host.SetText("標準ソ");
        Show(host);
        Ref<IAccessible> view = ClientObject(host.Handle());
        ASSERT_TRUE(view);
        EXPECT_EQ(NameOf(view.Get()), Text(L"標準ソ"));
        EXPECT_EQ(RoleOf(view.Get()), test.Role);
        EXPECT_EQ(ShortcutOf(view.Get()), test.Shortcut);
        EXPECT_EQ(StateOf(view.Get()), 0);

        // Starting from -1 shows a value the call left unset. accLocation answers in screen
        // coordinates with a width and a height, so the window's right and bottom edges are turned
        // into sizes before comparing.
        long x = -1, y = -1, w = -1, h = -1;
        RECT r;
        GetWindowRect(host.Handle(), &r);
        EXPECT_EQ(view->accLocation(&x, &y, &w, &h, Self), S_OK);
        EXPECT_EQ((std::vector<long>{x, y, w, h}),
                  (std::vector<long>{r.left, r.top, r.right - r.left, r.bottom - r.top}));
        // A view refuses selection outright with DISP_E_MEMBERNOTFOUND, whereas a viewer supports
        // accSelect and answers E_INVALIDARG for flags it does not take.
        EXPECT_EQ(view->accSelect(SELFLAG_TAKEFOCUS, Self), DISP_E_MEMBERNOTFOUND);
        EXPECT_EQ(ActionOf(view.Get()), NoText);

        // Without an opener the view hangs below the system's object of its window.
        IDispatch* parent = nullptr;
        ASSERT_EQ(view->get_accParent(&parent), S_OK);
        Ref<IAccessible> window = AsAccessible(parent);
        // AsAccessible took a reference of its own, so the one from get_accParent is released
        // here.
        parent->Release();
        HWND windowOf = nullptr;
        EXPECT_EQ(WindowFromAccessibleObject(window.Get(), &windowOf), S_OK);
        EXPECT_EQ(windowOf, host.Handle());
    }
    // The menu bar case takes its expected text from the same function, so an empty name would
    // match an empty shortcut and prove nothing without this check.
    EXPECT_FALSE(AltKeyName().empty());
}

TEST_F(TbrAcc, ViewHitTests)
{
    TViewHost host;
    TTbrCustomItem* a = host.Add("A");
    Show(host);
    // Room to the right of the items, half of it taken by a child window.
    const int w = host.Width(), h = host.Height();
    // The host grows by 40 pixels: the items end at w, w to w + 20 stays bare and the panel covers
    // w + 20 to w + 40. The hits at w + 10 and w + 30 therefore land in the middle of the bare
    // strip and of the panel.
    host.SetBounds(host.Left(), host.Top(), w + 40, h);
    TPanel* panel = new TPanel(&host);
    panel->SetParent(&host);
    panel->SetBounds(w + 20, 0, 20, h);
    harness::Pump();
    Ref<IAccessible> view = ClientObject(host.Handle());
    ASSERT_TRUE(view);

    // accHitTest takes screen coordinates. The lambda adds this origin, so the checks can be
    // written in client coordinates of the host.
    POINT origin{0, 0};
    ClientToScreen(host.Handle(), &origin);
    auto hit = [&](int X, int Y, VARIANT& V) { return view->accHitTest(origin.x + X, origin.y + Y, &V); };
    VARIANT v;
    EXPECT_EQ(hit(-3, h / 2, v), S_FALSE);
    EXPECT_EQ(v.vt, VT_EMPTY);

    // ScreenCentre is already in screen coordinates, so the origin is taken off here and added
    // back by the lambda.
    POINT centre = tbrview::ScreenCentre(host.ViewerOf(a));
    EXPECT_EQ(hit(centre.x - origin.x, centre.y - origin.y, v), S_OK);
    ASSERT_EQ(v.vt, VT_DISPATCH);
    EXPECT_TRUE(SameObject(ObjectIn(v).Get(), host.ViewerOf(a)->AccObject()));

    EXPECT_EQ(hit(w + 30, h / 2, v), S_OK);
    ASSERT_EQ(v.vt, VT_DISPATCH);
    Ref<IAccessible> window = ObjectIn(v);
    ASSERT_TRUE(window);
    EXPECT_FALSE(SameObject(window.Get(), view.Get()));
    HWND windowOf = nullptr;
    EXPECT_EQ(WindowFromAccessibleObject(window.Get(), &windowOf), S_OK);
    EXPECT_EQ(windowOf, panel->Handle()) << "the system's object of the panel's window";

    // A point inside the view but on no item or child window is the view itself, which is answered
    // as the number CHILDID_SELF and not as an object.
    EXPECT_EQ(hit(w + 10, h / 2, v), S_OK);
    EXPECT_EQ(v.vt, VT_I4);
    EXPECT_EQ(v.lVal, CHILDID_SELF);
}

// ---- The viewers' objects ------------------------------------------------------------------

TEST_F(TbrAcc, ViewerStatesAndDefaultActions)
{
    constexpr LONG Focusable = STATE_SYSTEM_FOCUSABLE;
    struct Case
    {
        // Each row is run on a host of its own with a plain item in front. A disabled item stays
        // focusable but has no action; a hidden one loses the focusable state as well.
        const char* Name;
        bool Toolbar;
        std::function<void(TViewHost&, TTbrCustomItem*)> Arrange; // before the layout
        std::function<void(TTbrView*, TTbrItemViewer*)> Act;      // after it
        LONG State;
        TextAnswer Action;
    };
    // Another shown form, made active by the last case.
    std::unique_ptr<TForm> other;
    const Case cases[] = {
        {"enabled", true, nullptr, nullptr, Focusable, Text(L"Press")},
        {"disabled", true, [](TViewHost&, TTbrCustomItem* I) { I->SetEnabled(false); }, nullptr,
         Focusable | STATE_SYSTEM_UNAVAILABLE, NoText},
        {"hidden", true, [](TViewHost&, TTbrCustomItem* I) { I->SetVisible(false); }, nullptr,
         STATE_SYSTEM_INVISIBLE | STATE_SYSTEM_UNAVAILABLE, NoText},
        {"checked", true, [](TViewHost&, TTbrCustomItem* I) { I->SetChecked(true); }, nullptr,
         Focusable | STATE_SYSTEM_CHECKED, Text(L"Press")},
        {"with submenu", true,
         [](TViewHost& H, TTbrCustomItem* I) {
             I->SetItemStyle(DefaultItemStyle | isHasSubmenu);
             H.Add("子", I);
         },
         nullptr, Focusable | STATE_SYSTEM_HASPOPUP, Text(L"Open")},
        {"submenu open", true,
         [](TViewHost& H, TTbrCustomItem* I) {
             I->SetItemStyle(DefaultItemStyle | isHasSubmenu);
             H.Add("子", I);
         },
         [](TTbrView* V, TTbrItemViewer* W) {
             // Selecting the viewer is what adds STATE_SYSTEM_HOTTRACKED, and the open popup
             // changes the action from "Open" to "Close".
             V->SelectViewer(W);
             V->ShowChildPopup(false);
         },
         Focusable | STATE_SYSTEM_HASPOPUP | STATE_SYSTEM_HOTTRACKED, Text(L"Close")},
        {"selected in modal mode", true, nullptr,
         [](TTbrView* V, TTbrItemViewer* W) {
             // The modal bit is set by hand, with the other state bits kept, so no loop has to
             // run. With it a selected viewer also reports STATE_SYSTEM_FOCUSED.
             V->SetState(V->State() | vsModal);
             V->SelectViewer(W);
         },
         Focusable | STATE_SYSTEM_HOTTRACKED | STATE_SYSTEM_FOCUSED, Text(L"Press")},
        {"pressed", true, nullptr,
         [](TTbrView* V, TTbrItemViewer* W) {
             V->SelectViewer(W);
             V->CaptureViewer(W);
         },
         Focusable | STATE_SYSTEM_HOTTRACKED | STATE_SYSTEM_PRESSED, Text(L"Press")},
        {"on a menu bar", true, nullptr, [](TTbrView* V, TTbrItemViewer*) { V->SetMenuBar(true); }, Focusable,
         Text(L"Execute")},
        {"in menu lines", false, nullptr, nullptr, Focusable, Text(L"Execute")},
        {"in a disabled window", true, nullptr,
         [](TTbrView* V, TTbrItemViewer*) { EnableWindow(V->Window()->Handle(), FALSE); }, 0, NoText},
        {"in an inactive window", true, nullptr,
         [&](TTbrView*, TTbrItemViewer*) {
             other = std::make_unique<TForm>(nullptr);
             other->Show();
             SetActiveWindow(other->Handle());
             harness::Settle(other->Handle());
         },
         0, NoText},
        {"selected in modal mode in an inactive window", true, nullptr,
         [&](TTbrView* V, TTbrItemViewer* W) {
             // Uses the form the row before created, so these two rows must stay in this order. In
             // modal mode the viewer answers as in an active window: focusable, focused and with
             // its action, where the row before gives 0 and none.
             SetActiveWindow(other->Handle());
             V->SetState(V->State() | vsModal);
             V->SelectViewer(W);
         },
         Focusable | STATE_SYSTEM_HOTTRACKED | STATE_SYSTEM_FOCUSED, Text(L"Press")},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.Name);
        TViewHost host(test.Toolbar);
        host.Add("前");
        TTbrCustomItem* item = host.Add("項目(&I)");
        // A nullptr in the table becomes an empty std::function, and calling one would throw,
        // hence the tests here and before Act.
        if (test.Arrange)
            test.Arrange(host, item);
        Show(host);
        TTbrItemViewer* viewer = host.ViewerOf(item);
        if (test.Act)
            test.Act(host.View, viewer);
        Ref<IAccessible> view = ClientObject(host.Handle());
        ASSERT_TRUE(view);
        // Taken from the viewer and not by child id, because the hidden item is not among the
        // view's children and has no id.
        Ref<IAccessible> object = AsAccessible(viewer->GetAccObject());
        EXPECT_EQ(StateOf(object.Get()), test.State);
        EXPECT_EQ(ActionOf(object.Get()), test.Action);
        EXPECT_EQ(RoleOf(object.Get()), viewer->AccessibleRole());
        // The popup and the hand-set modal bit are undone before the host is destroyed at the end
        // of the round.
        host.View->HideChildPopups();
        host.View->SetState(0);
    }
}

TEST_F(TbrAcc, ViewerNamesAndShortcuts)
{
    const std::wstring alt = UniAnsiToWide(AltKeyName());
    struct Case
    {
        bool Toolbar;
        const char* Caption;
        TShortCut ShortCut;
        TextAnswer Name;
        TextAnswer Shortcut;
    };
    // On a toolbar the name keeps the text after the tab and the shortcut is Alt plus the letter
    // in lower case; in menu lines the name ends at the tab and the letter stands alone. A
    // shortcut set on the item is appended like typed text, so "保存(&S)" with Ctrl+S reads
    // "保存(S)\tCtrl+S". "&&" is a literal ampersand and no accelerator, and in the last two rows
    // the accelerator is a whole double-byte character.
    const Case cases[] = {
        {true, "ファイル(&F)\tCtrl+F", 0, Text(L"ファイル(F)\tCtrl+F"), Text(alt + L"+f")},
        {false, "ファイル(&F)\tCtrl+F", 0, Text(L"ファイル(F)"), Text(L"f")},
        {true, "保存(&S)", ShortCut('S', ssCtrl), Text(L"保存(S)\tCtrl+S"), Text(alt + L"+s")},
        {false, "保存(&S)", ShortCut('S', ssCtrl), Text(L"保存(S)"), Text(L"s")},
        {true, "ソ表ア", 0, Text(L"ソ表ア"), NoText},
        {true, "表&&ソ(&A)", 0, Text(L"表&ソ(A)"), Text(alt + L"+a")},
        {false, "&表示", 0, Text(L"表示"), Text(L"表")},
        {true, "&ソ", 0, Text(L"ソ"), Text(alt + L"+ソ")},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.Caption);
        TViewHost host(test.Toolbar);
        TTbrCustomItem* item = host.Add(test.Caption);
        item->SetShortCut(test.ShortCut);
        Show(host);
        Ref<IAccessible> view = ClientObject(host.Handle());
        ASSERT_TRUE(view);
        Ref<IAccessible> object = ChildOf(view.Get(), 1);
        ASSERT_TRUE(object);
        EXPECT_EQ(NameOf(object.Get()), test.Name);
        EXPECT_EQ(ShortcutOf(object.Get()), test.Shortcut);
    }
}

TEST_F(TbrAcc, ViewerLocationNavigationAndHitTest)
{
    TViewHost host;
    TTbrCustomItem* a = host.Add("A");
    TTbrCustomItem* b = host.Add("B");
    TTbrCustomItem* c = host.Add("C");
    Show(host);
    Ref<IAccessible> view = ClientObject(host.Handle());
    ASSERT_TRUE(view);
    Ref<IAccessible> objB = ChildOf(view.Get(), 2);
    ASSERT_TRUE(objB);

    // BoundsRect is in the host's client coordinates. MapWindowPoints treats the rectangle as two
    // points, and the null target window stands for the screen.
    RECT r = host.ViewerOf(b)->BoundsRect();
    MapWindowPoints(host.Handle(), nullptr, reinterpret_cast<POINT*>(&r), 2);
    long x = -1, y = -1, w = -1, h = -1;
    EXPECT_EQ(objB->accLocation(&x, &y, &w, &h, Self), S_OK);
    EXPECT_EQ((std::vector<long>{x, y, w, h}), (std::vector<long>{r.left, r.top, r.right - r.left, r.bottom - r.top}));

    VARIANT v;
    // One pixel inside the left edge is the viewer itself, answered as a number. One pixel outside
    // is S_FALSE: a viewer does not answer for its neighbour.
    EXPECT_EQ(objB->accHitTest(r.left + 1, r.top + 1, &v), S_OK);
    EXPECT_EQ(v.vt, VT_I4);
    EXPECT_EQ(objB->accHitTest(r.left - 1, r.top + 1, &v), S_FALSE);
    EXPECT_EQ(v.vt, VT_EMPTY);

    struct Case
    {
        long Dir;
        TTbrCustomItem* Item; // nullptr: none
    };
    // B is in the middle, so both directions have a neighbour. Left, up and previous all lead to
    // A, and right, down and next to C, whatever the row's layout. Without a submenu there is no
    // first child.
    for (Case test : {Case{NAVDIR_LEFT, a}, Case{NAVDIR_PREVIOUS, a}, Case{NAVDIR_UP, a}, Case{NAVDIR_RIGHT, c},
                      Case{NAVDIR_NEXT, c}, Case{NAVDIR_DOWN, c}, Case{NAVDIR_FIRSTCHILD, nullptr}}) {
        SCOPED_TRACE(test.Dir);
        EXPECT_EQ(objB->accNavigate(test.Dir, Self, &v), test.Item ? S_OK : S_FALSE);
        if (test.Item)
            EXPECT_TRUE(SameObject(ObjectIn(v).Get(), host.ViewerOf(test.Item)->AccObject()));
        else
            EXPECT_EQ(v.vt, VT_EMPTY);
    }
    Ref<IAccessible> objC = ChildOf(view.Get(), 3);
    EXPECT_EQ(objC->accNavigate(NAVDIR_NEXT, Self, &v), S_FALSE) << "no wrap past the last viewer";

    IDispatch* parent = nullptr;
    EXPECT_EQ(objB->get_accParent(&parent), S_OK);
    Ref<IDispatch> held(parent);
    EXPECT_TRUE(SameObject(parent, view.Get()));
    EXPECT_EQ(objB->accSelect(SELFLAG_TAKESELECTION, Self), E_INVALIDARG);
    // Outside the menu loop no viewer has the focus, even in the active window; the selection test
    // below sees S_OK for the same call inside the loop.
    EXPECT_EQ(objB->get_accFocus(&v), S_FALSE);
}

// ---- Activation through the client's road --------------------------------------------------

// The menu loops this thread entered (their start events) while the counter lived.
class LoopCounter
{
public:
    // The first and last event of the range are the same, so nothing but menu starts is recorded.
    LoopCounter() : FEvents(EVENT_SYSTEM_MENUSTART, EVENT_SYSTEM_MENUSTART) {}
    int Loops(HWND Wnd)
    {
        int loops = 0;
        // Events of other windows are left out; the comparison adds 1 for a match and 0 otherwise.
        for (const harness::WinEventRecorder::Event& e : FEvents.Take())
            loops += e.Wnd == Wnd;
        return loops;
    }

private:
    harness::WinEventRecorder FEvents;
};

TEST_F(TbrAcc, ADefaultActionRunsAfterTheCallThroughTheKeyboardLoop)
{
    TViewHost host;
    host.Add("前");
    TTbrCustomItem* button = host.Add("実行(&X)");
    int clicks = 0;
    button->SetOnClick([&](TObject*) { ++clicks; });
    Show(host);
    // The temporary view reference is dropped at the end of this line; the viewer's object lives
    // on through its own.
    Ref<IAccessible> object = ChildOf(ClientObject(host.Handle()).Get(), 2);
    ASSERT_TRUE(object);
    LoopCounter counter;

    // The call does half of the work: it selects the viewer and queues the activation. The loop
    // and the click come when messages are pumped, since a loop inside the call would hold the
    // client until the loop ended.
    EXPECT_EQ(object->accDoDefaultAction(Self), S_OK);
    EXPECT_EQ(clicks, 0) << "ran inside the client's call";
    EXPECT_FALSE(host.View->State() & vsModal);
    EXPECT_EQ(host.View->Selected(), host.ViewerOf(button));

    // A loop that waited for input would be ended by the script's deadline.
    harness::InputScript script;
    script.WaitFor([&] { return clicks > 0; });
    ASSERT_TRUE(script.Run());
    harness::Pump();
    EXPECT_EQ(clicks, 1);
    // Exactly one loop for one action, so the click came through the menu loop and the request did
    // not start a second one.
    EXPECT_EQ(counter.Loops(host.Handle()), 1);
    EXPECT_EQ(host.View->Selected(), nullptr) << "the loop clears its selection";
}

TEST_F(TbrAcc, ADefaultActionOnAMenuBarItemOpensItsDropDown)
{
    TViewHost host;
    host.View->SetMenuBar(true);
    TTbrCustomItem* file = host.Add("ファイル(&F)", nullptr, DefaultItemStyle | isHasSubmenu);
    host.Add("開く(&O)", file);
    Show(host);
    Ref<IAccessible> object = ChildOf(ClientObject(host.Handle()).Get(), 1);
    ASSERT_TRUE(object);
    EXPECT_EQ(ActionOf(object.Get()), Text(L"Open"));

    // Each start value differs from the expected one, so a script step that never ran shows as a
    // failure. The values are sampled inside the loop because its modal bit is gone again by the
    // time the checks run.
    bool modal = false;
    int popups = -1;
    TextAnswer action;
    HRESULT close = E_FAIL;
    harness::InputScript script;
    script.WaitFor([&] { return host.View->OpenViewer() != nullptr; })
        .Call([&] {
            modal = (host.View->State() & vsModal) != 0;
            popups = tbrview::PopupWindowCount();
            action = ActionOf(object.Get());
            // Closing the drop-down of a menu bar ends the loop too, without a key.
            close = object->accDoDefaultAction(Self);
        })
        .WaitFor([&] { return !(host.View->State() & vsModal); });
    // The script is prepared before this call but nothing runs until script.Run(), which lets the
    // next line check that the drop-down is still closed.
    EXPECT_EQ(object->accDoDefaultAction(Self), S_OK);
    EXPECT_EQ(host.View->OpenViewer(), nullptr) << "opened inside the client's call";
    ASSERT_TRUE(script.Run());
    EXPECT_TRUE(modal);
    EXPECT_EQ(popups, 1);
    EXPECT_EQ(action, Text(L"Close"));
    EXPECT_EQ(close, S_OK);
    harness::Pump();
    EXPECT_EQ(tbrview::PopupWindowCount(), 0);
    EXPECT_FALSE(host.View->State() & vsModal);
}

TEST_F(TbrAcc, SelectingTakesTheFocusIntoTheLoopWhereADefaultActionCarriesOut)
{
    TViewHost host;
    TTbrCustomItem* first = host.Add("一(&1)");
    TTbrCustomItem* second = host.Add("二(&2)");
    int clicks1 = 0, clicks2 = 0;
    first->SetOnClick([&](TObject*) { ++clicks1; });
    second->SetOnClick([&](TObject*) { ++clicks2; });
    Show(host);
    Ref<IAccessible> view = ClientObject(host.Handle());
    Ref<IAccessible> one = ChildOf(view.Get(), 1), two = ChildOf(view.Get(), 2);
    ASSERT_TRUE(one && two);
    // Exactly SELFLAG_TAKEFOCUS is accepted. Adding SELFLAG_TAKESELECTION to it is refused too,
    // and a refused call must leave the selection as it was.
    for (long flags : {0, SELFLAG_TAKESELECTION, SELFLAG_TAKEFOCUS | SELFLAG_TAKESELECTION})
        EXPECT_EQ(one->accSelect(flags, Self), E_INVALIDARG) << flags;
    EXPECT_EQ(host.View->Selected(), nullptr);

    LONG state = 0;
    VARIANT focus;
    VariantInit(&focus);
    HRESULT focusCode = E_FAIL;
    harness::InputScript script;
    script.WaitFor([&] { return (host.View->State() & vsModal) != 0; })
        .Call([&] {
            // The state and the focus are read while the loop runs. The default action of the
            // second item then has to leave the first unclicked, run the second once and end the
            // loop, which the last WaitFor waits for.
            state = StateOf(one.Get());
            focusCode = one->get_accFocus(&focus);
            // In the loop the default action is carried out there, through the queue as well.
            two->accDoDefaultAction(Self);
        })
        .WaitFor([&] { return !(host.View->State() & vsModal); });
    EXPECT_EQ(one->accSelect(SELFLAG_TAKEFOCUS, Self), S_OK);
    EXPECT_EQ(host.View->Selected(), host.ViewerOf(first));
    EXPECT_FALSE(host.View->State() & vsModal) << "the loop ran inside the client's call";
    ASSERT_TRUE(script.Run());
    harness::Pump();
    EXPECT_EQ(state, STATE_SYSTEM_FOCUSABLE | STATE_SYSTEM_HOTTRACKED | STATE_SYSTEM_FOCUSED);
    EXPECT_EQ(focusCode, S_OK);
    EXPECT_EQ(focus.vt, VT_I4);
    EXPECT_EQ(clicks1, 0) << "a selection without focus executes nothing";
    EXPECT_EQ(clicks2, 1);
    EXPECT_FALSE(host.View->State() & vsModal);
}

TEST_F(TbrAcc, AViewerFreedBeforeItsQueuedActivationIsNotActivated)
{
    TViewHost host;
    host.Add("前");
    TTbrCustomItem* button = host.Add("実行(&X)");
    host.Add("後")->SetEnabled(false);
    int clicks = 0;
    button->SetOnClick([&](TObject*) { ++clicks; });
    Show(host);
    Ref<IAccessible> view = ClientObject(host.Handle());
    Ref<IAccessible> object = ChildOf(view.Get(), 2);
    // Child 3 is the disabled item; its default action fails at once with E_FAIL and queues
    // nothing.
    Ref<IAccessible> disabled = ChildOf(view.Get(), 3);
    ASSERT_TRUE(object && disabled);
    EXPECT_EQ(disabled->accDoDefaultAction(Self), E_FAIL);
    LoopCounter counter;

    // Two requests, an activation and a selection, are both still queued when the button is
    // deleted. Pumping then must neither click nor start a loop. The object itself outlives its
    // viewer through the test's reference and answers E_FAIL.
    EXPECT_EQ(object->accDoDefaultAction(Self), S_OK);
    EXPECT_EQ(object->accSelect(SELFLAG_TAKEFOCUS, Self), S_OK);
    delete button;
    harness::Pump();
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(counter.Loops(host.Handle()), 0);
    EXPECT_EQ(NameOf(object.Get()).Code, E_FAIL);
}

// ---- After destruction ---------------------------------------------------------------------

// Every operation of IAccessible, called with well-formed arguments.
struct Operation
{
    const char* Name;
    std::function<HRESULT(IAccessible*)> Call;
};

HRESULT CallText(IAccessible* A, TextGetter Get)
{
    return TextOf(A, Get).Code;
}

HRESULT CallVariant(IAccessible* A, VariantGetter Get)
{
    // Passed uninitialised, so VariantClear relies on the getter having set the type even when it
    // fails; the out-parameter test below checks that rule for get_accRole.
    VARIANT v;
    HRESULT hr = (A->*Get)(Self, &v);
    VariantClear(&v);
    return hr;
}

// For the getters without a child id, such as get_accFocus and get_accSelection. The compiler
// picks the overload from the signature of the member pointer.
HRESULT CallVariant(IAccessible* A, HRESULT (STDMETHODCALLTYPE IAccessible::*Get)(VARIANT*))
{
    VARIANT v;
    HRESULT hr = (A->*Get)(&v);
    VariantClear(&v);
    return hr;
}

// The code of an operation that gives an object, which is released.
HRESULT CallObject(HRESULT Code, IDispatch* Object)
{
    if (Code == S_OK && Object)
        Object->Release();
    return Code;
}

// One entry for each of the 21 methods IAccessible adds to IDispatch, with the arguments reduced
// to a plain call on an object, so a test can compare the codes in a loop. A method left out here
// would go unchecked on freed views.
std::vector<Operation> EveryOperation()
{
    using A = IAccessible;
    return {
        {"get_accParent", [](A* O) { IDispatch* d = nullptr; return CallObject(O->get_accParent(&d), d); }},
        {"get_accChildCount", [](A* O) { long n; return O->get_accChildCount(&n); }},
        {"get_accChild", [](A* O) { IDispatch* d = nullptr; return CallObject(O->get_accChild(Id(0), &d), d); }},
        {"get_accName", [](A* O) { return CallText(O, &A::get_accName); }},
        {"get_accValue", [](A* O) { return CallText(O, &A::get_accValue); }},
        {"get_accDescription", [](A* O) { return CallText(O, &A::get_accDescription); }},
        {"get_accRole", [](A* O) { return CallVariant(O, &A::get_accRole); }},
        {"get_accState", [](A* O) { return CallVariant(O, &A::get_accState); }},
        {"get_accHelp", [](A* O) { return CallText(O, &A::get_accHelp); }},
        {"get_accHelpTopic",
         [](A* O) {
             BSTR s = nullptr;
             long topic;
             HRESULT hr = O->get_accHelpTopic(&s, Self, &topic);
             SysFreeString(s);
             return hr;
         }},
        {"get_accKeyboardShortcut", [](A* O) { return CallText(O, &A::get_accKeyboardShortcut); }},
        {"get_accFocus", [](A* O) { return CallVariant(O, &A::get_accFocus); }},
        {"get_accSelection", [](A* O) { return CallVariant(O, &A::get_accSelection); }},
        {"get_accDefaultAction", [](A* O) { return CallText(O, &A::get_accDefaultAction); }},
        {"accSelect", [](A* O) { return O->accSelect(SELFLAG_TAKEFOCUS, Self); }},
        {"accLocation", [](A* O) { long x, y, w, h; return O->accLocation(&x, &y, &w, &h, Self); }},
        {"accNavigate",
         [](A* O) {
             VARIANT v;
             HRESULT hr = O->accNavigate(NAVDIR_FIRSTCHILD, Self, &v);
             VariantClear(&v);
             return hr;
         }},
        {"accHitTest",
         [](A* O) {
             VARIANT v;
             HRESULT hr = O->accHitTest(10, 10, &v);
             VariantClear(&v);
             return hr;
         }},
        {"accDoDefaultAction", [](A* O) { return O->accDoDefaultAction(Self); }},
        {"put_accName", [](A* O) { return O->put_accName(Self, nullptr); }},
        {"put_accValue", [](A* O) { return O->put_accValue(Self, nullptr); }},
    };
}

TEST_F(TbrAcc, ObjectsOfAFreedViewAnswerEFailAndDieWithTheirLastReference)
{
    // The counters cover the whole process, so the checks compare against these starting values
    // and not against 0.
    const LONG views = TTbrViewAccObject::LiveObjects(), viewers = TTbrItemViewerAccObject::LiveObjects();
    // Declared outside the block so that the references outlive the host and its view.
    Ref<IAccessible> view, first, second;
    {
        TViewHost host;
        host.Add("一");
        host.Add("二");
        Show(host);
        view = ClientObject(host.Handle());
        first = ChildOf(view.Get(), 1);
        second = ChildOf(view.Get(), 2);
        ASSERT_TRUE(view && first && second);
        EXPECT_EQ(TTbrViewAccObject::LiveObjects(), views + 1);
        EXPECT_EQ(TTbrItemViewerAccObject::LiveObjects(), viewers + 2);
    }
    // The host is gone by now. Three objects with 21 operations each make 63 calls, and each must
    // fail cleanly without reaching the freed view or viewers.
    for (IAccessible* object : {view.Get(), first.Get(), second.Get()})
        for (const Operation& op : EveryOperation())
            EXPECT_EQ(op.Call(object), E_FAIL) << op.Name;
    // Starts at 1 to show that the count is set to 0 even though the call answers E_NOTIMPL.
    UINT count = 1;
    EXPECT_EQ(view->GetTypeInfoCount(&count), E_NOTIMPL);
    EXPECT_EQ(count, 0u);

    EXPECT_EQ(TTbrViewAccObject::LiveObjects(), views + 1) << "held by the test";
    // The view's destruction disconnected the objects but did not free them; giving up these last
    // references does, which brings both counters back to their starting values.
    view.Reset();
    first.Reset();
    second.Reset();
    EXPECT_EQ(TTbrViewAccObject::LiveObjects(), views);
    EXPECT_EQ(TTbrItemViewerAccObject::LiveObjects(), viewers);
}

TEST_F(TbrAcc, EveryOutParameterIsSetOnFailure)
{
    TViewHost host;
    host.Add("一");
    Show(host);
    Ref<IAccessible> view = ClientObject(host.Handle());
    Ref<IAccessible> viewer = ChildOf(view.Get(), 1);
    ASSERT_TRUE(view && viewer);
    // The host has a single item, so 7 is no valid id for the view, and the viewer has no children
    // at all.
    const VARIANT other = Id(7);
    for (IAccessible* object : {view.Get(), viewer.Get()}) {
        BSTR s = reinterpret_cast<BSTR>(1);
        EXPECT_EQ(object->get_accName(other, &s), E_INVALIDARG);
        EXPECT_EQ(s, nullptr);
        VARIANT v;
        // A type other than VT_EMPTY, so the check below proves that the failing call wrote to the
        // variant.
        v.vt = VT_UI1;
        EXPECT_EQ(object->get_accRole(other, &v), E_INVALIDARG);
        EXPECT_EQ(v.vt, VT_EMPTY);
        long x = 1, y = 1, w = 1, h = 1;
        EXPECT_EQ(object->accLocation(&x, &y, &w, &h, other), E_INVALIDARG);
        EXPECT_EQ((std::vector<long>{x, y, w, h}), (std::vector<long>{0, 0, 0, 0}));
        long topic = 1;
        s = reinterpret_cast<BSTR>(1);
        EXPECT_EQ(object->get_accHelpTopic(&s, other, &topic), E_INVALIDARG);
        EXPECT_EQ(s, nullptr);
        EXPECT_EQ(topic, 0);
        // A null out-parameter is reported as E_POINTER and must not be written through.
        EXPECT_EQ(object->get_accName(Self, nullptr), E_POINTER);
    }
}

// ---- Other processes -----------------------------------------------------------------------

// A file in the temporary folder that no earlier run left behind.
std::string FreshTempFile(const std::string& Name)
{
    char folder[MAX_PATH];
    GetTempPathA(MAX_PATH, folder);
    // The process id keeps test runs going on at the same time apart. GetTempPathA ends its answer
    // with a backslash, so none is added. The deletion that follows may fail, which just means
    // that there was no such file.
    std::string path = std::string(folder) + Name + "-" + std::to_string(GetCurrentProcessId()) + ".txt";
    DeleteFileA(path.c_str());
    return path;
}

std::string FileText(const std::string& Path)
{
    std::string text;
    HANDLE file = CreateFileA(Path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    // The marker text turns a tool that wrote nothing into a readable difference in the caller's
    // comparison.
    if (file == INVALID_HANDLE_VALUE)
        return "<no file>";
    char buffer[4096];
    DWORD got = 0;
    // At the end of the file ReadFile succeeds with 0 bytes, so the count ends the loop, not the
    // return value.
    while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0)
        text.append(buffer, got);
    CloseHandle(file);
    // Reading consumes the file: a second call for the same path gives "<no file>".
    DeleteFileA(Path.c_str());
    return text;
}

// Runs a tool of tests/tools with Arguments, pumping this thread's queue while it runs (a
// client's calls reach the objects as messages of this thread); its exit code, or
// STILL_ACTIVE when it did not end within TimeoutMs (it is then ended).
DWORD RunToolPumping(const std::string& Tool, const std::string& Arguments, DWORD TimeoutMs)
{
    char path[MAX_PATH];
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string exe = path;
    // The tools lie in a folder beside the test program; the + 1 keeps the backslash. The path is
    // then quoted because it may contain spaces.
    exe = exe.substr(0, exe.find_last_of('\\') + 1) + "tools\\" + Tool;
    std::string command = "\"" + exe + "\" " + Arguments;
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return static_cast<DWORD>(-1);
    const DWORD start = GetTickCount();
    DWORD code = STILL_ACTIVE;
    for (;;) {
        // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 it
        // gives 32 ms.
        const DWORD spent = GetTickCount() - start;
        if (spent >= TimeoutMs)
            break;
        // Wakes for the end of the process or for new input, and waits no longer than the time
        // left. A timeout falls through to the pump, and the check at the top of the loop then
        // ends it with code still STILL_ACTIVE.
        DWORD wait = MsgWaitForMultipleObjects(1, &process.hProcess, FALSE, TimeoutMs - spent, QS_ALLINPUT);
        if (wait == WAIT_OBJECT_0) {
            GetExitCodeProcess(process.hProcess, &code);
            break;
        }
        harness::Pump();
    }
    harness::EndProcess(process);
    return code;
}

TEST_F(TbrAcc, AClientInAnotherProcessListsTheChildrenAndCarriesOneOut)
{
    TViewHost host;
    TTbrCustomItem* file = host.Add("ファイル(&F)", nullptr, DefaultItemStyle | isHasSubmenu);
    host.Add("開く", file);
    host.Add("表示ソ")->SetEnabled(false);
    host.Add("", nullptr, isSeparator);
    TTbrCustomItem* run = host.Add("実行(&R)");
    int clicks = 0;
    run->SetOnClick([&](TObject*) { ++clicks; });
    host.Add("隠れ")->SetVisible(false);
    Show(host);

    const std::string output = FreshTempFile("accprobe");
    // The window handle travels as a decimal number, followed by the output path and the name of
    // the child to carry out, in its spoken form without the accelerator mark.
    DWORD code = RunToolPumping("accprobe.exe",
                                std::to_string(reinterpret_cast<uintptr_t>(host.Handle())) + " \"" + output +
                                    "\" \"実行(R)\"",
                                30000);
    // The message is evaluated on failure alone, so the file is still there for the comparison
    // that follows.
    ASSERT_EQ(code, 0u) << FileText(output);
    // The state is in hexadecimal: 40100000 is focusable (100000) with a popup (40000000), and
    // 100001 is focusable and unavailable, the disabled item. The separator is listed with an
    // empty name. Neither the hidden item nor the item inside the submenu appears.
    EXPECT_EQ(FileText(output), "57|40100000|ファイル(F)\r\n"
                                "43|100001|表示ソ\r\n"
                                "21|100000|\r\n"
                                "43|100000|実行(R)\r\n"
                                "click|0\r\n");
    // The click's activation ran behind the client's call, while the test pumped.
    harness::Pump();
    EXPECT_EQ(clicks, 1);
}

TEST_F(TbrAcc, TheLibraryStopDisconnectsWhatClientsStillHold)
{
    const std::string output = FreshTempFile("accexit");
    DWORD code = RunToolPumping("accexit.exe", "\"" + output + "\"", 30000);
    // EXPECT lets the test go on after a wrong exit code, so the tool's output is still compared
    // and its file removed.
    EXPECT_EQ(code, 0u) << "did not end within its time limit (STILL_ACTIVE is 259)";
    EXPECT_EQ(FileText(output), "before 1 1\r\n"
                                "after 0 0\r\n"
                                "uninitialized yes\r\n");
}

} // namespace tbracc
