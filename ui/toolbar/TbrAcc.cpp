// The accessibility objects of views and viewers, and the events of the accessibility
// interface.
//
// Entry points. NotifyWinEvent is looked up once: the result is stored before the bound flag
// is set by an atomic exchange, so two threads that race both store the same value and a
// reader that sees the flag sees the value. oleacc is loaded once, on the first request for an
// object; without it no object is made and WM_GETOBJECT is left to the default.
//
// Answers. Every operation first sets its out-parameters (empty, nullptr, 0), so a failing
// answer leaves nothing undefined for the client; then an object whose view or viewer is gone
// answers E_FAIL, and an id other than CHILDID_SELF (VT_I4 0) where one is passed
// E_INVALIDARG. A child id is an index only after it is checked against the count: a client
// in another process can send any number. Strings leave as BSTRs converted from code page
// 932. No exception crosses the COM boundary.
//
// Activation. Selecting or carrying out a viewer runs a menu loop, which must not run inside
// the client's call (the client would wait for the whole loop): the object queues the viewer
// in the deferred click queue and answers; the queued message runs the activation, with the
// object kept alive across the loop however the view changes meanwhile.
#include "ui/toolbar/TbrAcc.h"

#include "framework/Forms.h"
#include "support/UniSysUtils.h"
#include "ui/toolbar/TbrCommon.h"

#include <algorithm>
#include <atomic>
#include <new>
#include <vector>

namespace {

using TNotifyWinEvent = void(WINAPI*)(DWORD, HWND, LONG, LONG);
using TLresultFromObject = LRESULT(WINAPI*)(REFIID, WPARAM, LPUNKNOWN);
using TAccessibleObjectFromWindow = HRESULT(WINAPI*)(HWND, DWORD, REFIID, void**);

std::atomic<TNotifyWinEvent> GNotifyWinEvent{nullptr};
std::atomic<bool> GBound{false};

TLresultFromObject GLresultFromObject = nullptr;
TAccessibleObjectFromWindow GAccessibleObjectFromWindow = nullptr;

// The list of objects, newest first. The lock lives from the unit's start to its exit; an
// object made or freed outside that time (no client can reach it then) links without it.
CRITICAL_SECTION GListLock;
std::atomic<bool> GListLockLive{false};
TTbrCustomAccObject* GFirstObject = nullptr;

LONG GViewObjects = 0;
LONG GViewerObjects = 0;

// The menu loop's options for an activation: with focus the selection is carried out ($2); the
// $4 bit tells the loop (and those reading its options) that accessibility asked.
constexpr TTbrModalLoopOptions AccLoopNoFocus = 0x4;
constexpr TTbrModalLoopOptions AccLoopFocus = AccLoopNoFocus | lmExecuteSelected;

// Whether the initialization step's CoInitialize succeeded (S_FALSE included), so that the
// exit balances it.
bool GComInitialized = false;

class TListGuard
{
public:
    TListGuard() : FLocked(GListLockLive.load())
    {
        if (FLocked)
            EnterCriticalSection(&GListLock);
    }
    ~TListGuard()
    {
        if (FLocked)
            LeaveCriticalSection(&GListLock);
    }
    TListGuard(const TListGuard&) = delete;
    TListGuard& operator=(const TListGuard&) = delete;

private:
    bool FLocked;
};

// Runs an answer once the owner and the id are checked (Id nullptr: the operation takes none):
// E_FAIL without an owner, E_INVALIDARG for anything but CHILDID_SELF. An exception leaves as
// an error code, never through COM.
template <class F> HRESULT Answer(bool HasOwner, const VARIANT* Id, F Body)
{
    if (!HasOwner)
        return E_FAIL;
    if (Id && !(Id->vt == VT_I4 && Id->lVal == CHILDID_SELF))
        return E_INVALIDARG;
    try {
        return Body();
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return E_FAIL;
    }
}

// Out-parameters emptied before anything can fail; false for a missing one.
template <class T> bool Reset(T** Out)
{
    if (!Out)
        return false;
    *Out = nullptr;
    return true;
}
bool Reset(long* Out)
{
    if (!Out)
        return false;
    *Out = 0;
    return true;
}
bool Reset(VARIANT* Out)
{
    if (!Out)
        return false;
    VariantInit(Out);
    return true;
}

HRESULT GiveText(BSTR* Out, const std::string& Text)
{
    std::wstring wide = UniAnsiToWide(Text);
    *Out = SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
    return *Out ? S_OK : E_OUTOFMEMORY;
}

HRESULT GiveObject(IDispatch** Out, TTbrBaseAccObject* Object)
{
    if (!Object)
        return E_FAIL;
    Object->AddRef();
    *Out = Object;
    return S_OK;
}

HRESULT GiveObject(VARIANT* Out, TTbrBaseAccObject* Object)
{
    if (!Object)
        return E_FAIL;
    Object->AddRef();
    Out->vt = VT_DISPATCH;
    Out->pdispVal = Object;
    return S_OK;
}

HRESULT GiveNumber(VARIANT* Out, LONG Value)
{
    Out->vt = VT_I4;
    Out->lVal = Value;
    return S_OK;
}

HWND WindowOf(TTbrView* View)
{
    TWinControl* window = View->Window();
    return window && window->HandleAllocated() ? window->Handle() : nullptr;
}

// The view's viewers that clients see (shown, or scrolled out of their popup), in order.
std::vector<TTbrItemViewer*> AccessibleViewers(TTbrView* View)
{
    View->EnsurePositions();
    std::vector<TTbrItemViewer*> result;
    for (int i = 0; i < View->ViewerCount(); ++i)
        if (View->Viewers(i)->IsAccessible())
            result.push_back(View->Viewers(i));
    return result;
}

// Whether this code runs in a DLL rather than in the program itself.
bool ModuleIsLibrary()
{
    HMODULE self = nullptr;
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCSTR>(&ModuleIsLibrary), &self);
    return self && self != GetModuleHandleA(nullptr);
}

} // namespace

// ---- Unit routines -------------------------------------------------------------------------

void AccNotifyWinEvent(DWORD Event, HWND Wnd, LONG ObjectId, LONG ChildId)
{
    if (!GBound.load()) {
        HMODULE user = GetModuleHandleA("user32.dll");
        GNotifyWinEvent.store(
            user ? reinterpret_cast<TNotifyWinEvent>(reinterpret_cast<void*>(GetProcAddress(user, "NotifyWinEvent")))
                 : nullptr);
        GBound.exchange(true);
    }
    if (TNotifyWinEvent notify = GNotifyWinEvent.load())
        notify(Event, Wnd, ObjectId, ChildId);
}

bool InitAccessibility()
{
    static const bool Available = [] {
        UINT oldMode = SetErrorMode(SEM_NOOPENFILEERRORBOX);
        HMODULE oleacc = LoadLibraryA("oleacc.dll");
        SetErrorMode(oldMode);
        if (!oleacc)
            return false;
        GLresultFromObject = reinterpret_cast<TLresultFromObject>(
            reinterpret_cast<void*>(GetProcAddress(oleacc, "LresultFromObject")));
        GAccessibleObjectFromWindow = reinterpret_cast<TAccessibleObjectFromWindow>(
            reinterpret_cast<void*>(GetProcAddress(oleacc, "AccessibleObjectFromWindow")));
        return GLresultFromObject && GAccessibleObjectFromWindow;
    }();
    return Available;
}

bool WindowAccObject(HWND Wnd, IDispatch** Object)
{
    *Object = nullptr;
    if (!InitAccessibility())
        return false;
    void* result = nullptr;
    if (FAILED(GAccessibleObjectFromWindow(Wnd, static_cast<DWORD>(OBJID_WINDOW), IID_IDispatch, &result)) ||
        !result)
        return false;
    *Object = static_cast<IDispatch*>(result);
    return true;
}

std::string AltKeyName()
{
    char name[256];
    int length = GetKeyNameTextA(static_cast<LONG>(MapVirtualKeyA(VK_MENU, 0) << 16), name, sizeof name);
    return length > 0 ? std::string(name, static_cast<size_t>(length)) : std::string("Alt");
}

// ---- The base: no type information --------------------------------------------------------

HRESULT STDMETHODCALLTYPE TTbrBaseAccObject::GetTypeInfoCount(UINT* pctinfo)
{
    if (pctinfo)
        *pctinfo = 0;
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE TTbrBaseAccObject::GetTypeInfo(UINT, LCID, ITypeInfo** ppTInfo)
{
    if (ppTInfo)
        *ppTInfo = nullptr;
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE TTbrBaseAccObject::GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*)
{
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE TTbrBaseAccObject::Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*,
                                                    UINT*)
{
    return E_NOTIMPL;
}

// ---- The common object ---------------------------------------------------------------------

TTbrCustomAccObject::TTbrCustomAccObject(LONG* LiveCounter) : FLiveCounter(LiveCounter)
{
    InterlockedIncrement(FLiveCounter);
    TListGuard guard;
    FNext = GFirstObject;
    if (FNext)
        FNext->FPrev = this;
    GFirstObject = this;
}

TTbrCustomAccObject::~TTbrCustomAccObject()
{
    {
        TListGuard guard;
        if (FPrev)
            FPrev->FNext = FNext;
        else
            GFirstObject = FNext;
        if (FNext)
            FNext->FPrev = FPrev;
    }
    InterlockedDecrement(FLiveCounter);
}

HRESULT STDMETHODCALLTYPE TTbrCustomAccObject::QueryInterface(REFIID riid, void** ppvObject)
{
    if (!ppvObject)
        return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IDispatch || riid == __uuidof(IAccessible)) {
        *ppvObject = static_cast<IAccessible*>(this);
        AddRef();
        return S_OK;
    }
    *ppvObject = nullptr;
    return E_NOINTERFACE;
}

ULONG STDMETHODCALLTYPE TTbrCustomAccObject::AddRef()
{
    return static_cast<ULONG>(InterlockedIncrement(&FRefCount));
}

ULONG STDMETHODCALLTYPE TTbrCustomAccObject::Release()
{
    LONG count = InterlockedDecrement(&FRefCount);
    if (count == 0)
        delete this;
    return static_cast<ULONG>(count);
}

void TTbrCustomAccObject::DisconnectAll()
{
    // Each object is held by a reference of our own while COM lets go of it, and the next one
    // is taken (and held) before that reference goes: an object that dies here has unlinked
    // itself, and the walk goes on from one that is still listed.
    TTbrCustomAccObject* object;
    {
        TListGuard guard;
        object = GFirstObject;
        if (object)
            object->AddRef();
    }
    while (object) {
        CoDisconnectObject(static_cast<IAccessible*>(object), 0);
        TTbrCustomAccObject* next;
        {
            TListGuard guard;
            next = object->FNext;
            if (next)
                next->AddRef();
        }
        object->Release();
        object = next;
    }
}

// ---- Start-up and exit ---------------------------------------------------------------------

void StartTbrAcc()
{
    InitializeCriticalSection(&GListLock);
    GListLockLive.store(true);
    if (!ModuleIsLibrary() && Application)
        Application->AddInitializationStep([] { GComInitialized = SUCCEEDED(CoInitialize(nullptr)); });
}

void StopTbrAcc()
{
    TTbrCustomAccObject::DisconnectAll();
    if (GComInitialized) {
        GComInitialized = false;
        CoUninitialize();
    }
    if (GListLockLive.exchange(false))
        DeleteCriticalSection(&GListLock);
}

// ---- Views and viewers ---------------------------------------------------------------------

TTbrBaseAccObject* TTbrView::GetAccObject()
{
    if (!FAccObject && InitAccessibility())
        FAccObject = new TTbrViewAccObject(this);
    return FAccObject;
}

bool TTbrView::AnswerGetObject(TMessage& Message)
{
    // The object id is a DWORD, whichever way the 64-bit LParam carries it.
    if (static_cast<LONG>(static_cast<DWORD>(Message.LParam)) != OBJID_CLIENT)
        return false;
    TTbrBaseAccObject* object = GetAccObject();
    if (!object)
        return false;
    Message.Result = GLresultFromObject(__uuidof(IAccessible), Message.WParam, object);
    return true;
}

TTbrBaseAccObject* TTbrItemViewer::GetAccObject()
{
    if (!FAccObject && InitAccessibility())
        FAccObject = new TTbrItemViewerAccObject(this);
    return FAccObject;
}

void TTbrItemViewer::PostAccessibleActivation(bool Focus)
{
    PostDeferredClick(this, Focus ? 1 : 0);
}

void TTbrItemViewer::DeferredClick(WPARAM WParam)
{
    if (auto* object = static_cast<TTbrItemViewerAccObject*>(GetAccObject()))
        object->Activate(WParam != 0);
}

// ---- Every operation's frame ---------------------------------------------------------------

HRESULT STDMETHODCALLTYPE TTbrCustomAccObject::get_accParent(IDispatch** ppdispParent)
{
    if (!Reset(ppdispParent))
        return E_POINTER;
    return Answer(HasOwner(), nullptr, [&] { return ParentObject(ppdispParent); });
}

HRESULT STDMETHODCALLTYPE TTbrCustomAccObject::get_accChildCount(long* pcountChildren)
{
    if (!Reset(pcountChildren))
        return E_POINTER;
    return Answer(HasOwner(), nullptr, [&] {
        *pcountChildren = ChildCount();
        return S_OK;
    });
}

HRESULT STDMETHODCALLTYPE TTbrCustomAccObject::get_accChild(VARIANT varChildID, IDispatch** ppdispChild)
{
    if (!Reset(ppdispChild))
        return E_POINTER;
    return Answer(HasOwner(), nullptr, [&] {
        if (varChildID.vt != VT_I4)
            return E_INVALIDARG;
        if (varChildID.lVal == CHILDID_SELF)
            return GiveObject(ppdispChild, this);
        // Checked against the count by the hook before it is an index.
        TTbrBaseAccObject* child = ChildObject(varChildID.lVal);
        return child ? GiveObject(ppdispChild, child) : E_INVALIDARG;
    });
}

HRESULT TTbrCustomAccObject::TextAnswer(const VARIANT& Id, BSTR* Out, TAccText Kind)
{
    if (!Reset(Out))
        return E_POINTER;
    return Answer(HasOwner(), &Id, [&] {
        std::string value;
        return Text(Kind, value) ? GiveText(Out, value) : S_FALSE;
    });
}

HRESULT STDMETHODCALLTYPE TTbrCustomAccObject::get_accName(VARIANT varID, BSTR* pszName)
{
    return TextAnswer(varID, pszName, atName);
}

HRESULT STDMETHODCALLTYPE TTbrCustomAccObject::get_accValue(VARIANT varID, BSTR* pszValue)
{
    return TextAnswer(varID, pszValue, atValue);
}

HRESULT STDMETHODCALLTYPE TTbrCustomAccObject::get_accKeyboardShortcut(VARIANT varID, BSTR* pszKeyboardShortcut)
{
    return TextAnswer(varID, pszKeyboardShortcut, atKeyboardShortcut);
}

HRESULT STDMETHODCALLTYPE TTbrCustomAccObject::get_accDefaultAction(VARIANT varID, BSTR* pszDefaultAction)
{
    return TextAnswer(varID, pszDefaultAction, atDefaultAction);
}

HRESULT STDMETHODCALLTYPE TTbrCustomAccObject::get_accDescription(VARIANT varID, BSTR* description)
{
    if (!Reset(description))
        return E_POINTER;
    return Answer(HasOwner(), &varID, [] { return S_FALSE; });
}

HRESULT STDMETHODCALLTYPE TTbrCustomAccObject::get_accHelp(VARIANT varID, BSTR* pszHelp)
{
    return get_accDescription(varID, pszHelp);
}

HRESULT STDMETHODCALLTYPE TTbrCustomAccObject::get_accHelpTopic(BSTR* pszHelpFile, VARIANT varID, long* pidTopic)
{
    if (!Reset(pszHelpFile) | !Reset(pidTopic))
        return E_POINTER;
    return Answer(HasOwner(), &varID, [] { return S_FALSE; });
}

HRESULT STDMETHODCALLTYPE TTbrCustomAccObject::get_accRole(VARIANT varID, VARIANT* pvarRole)
{
    if (!Reset(pvarRole))
        return E_POINTER;
    return Answer(HasOwner(), &varID, [&] { return GiveNumber(pvarRole, Role()); });
}

HRESULT STDMETHODCALLTYPE TTbrCustomAccObject::get_accState(VARIANT varID, VARIANT* pvarState)
{
    if (!Reset(pvarState))
        return E_POINTER;
    return Answer(HasOwner(), &varID, [&] { return GiveNumber(pvarState, State()); });
}

HRESULT STDMETHODCALLTYPE TTbrCustomAccObject::get_accFocus(VARIANT* pvarID)
{
    if (!Reset(pvarID))
        return E_POINTER;
    return Answer(HasOwner(), nullptr, [&] { return HasFocus() ? GiveNumber(pvarID, CHILDID_SELF) : S_FALSE; });
}

HRESULT STDMETHODCALLTYPE TTbrCustomAccObject::get_accSelection(VARIANT* pvarID)
{
    if (!Reset(pvarID))
        return E_POINTER;
    return Answer(HasOwner(), nullptr, [] { return S_FALSE; });
}

HRESULT STDMETHODCALLTYPE TTbrCustomAccObject::accSelect(long flagsSelect, VARIANT varID)
{
    return Answer(HasOwner(), &varID, [&] { return Select(flagsSelect); });
}

HRESULT STDMETHODCALLTYPE TTbrCustomAccObject::accLocation(long* pxLeft, long* pyTop, long* pcxWidth, long* pcyHeight,
                                                           VARIANT varID)
{
    if (!Reset(pxLeft) | !Reset(pyTop) | !Reset(pcxWidth) | !Reset(pcyHeight))
        return E_POINTER;
    return Answer(HasOwner(), &varID, [&] {
        RECT r{};
        if (!Location(r))
            return E_FAIL;
        *pxLeft = r.left;
        *pyTop = r.top;
        *pcxWidth = r.right - r.left;
        *pcyHeight = r.bottom - r.top;
        return S_OK;
    });
}

HRESULT STDMETHODCALLTYPE TTbrCustomAccObject::accNavigate(long navDir, VARIANT varStart, VARIANT* pvarEnd)
{
    if (!Reset(pvarEnd))
        return E_POINTER;
    return Answer(HasOwner(), &varStart, [&] { return Navigate(navDir, pvarEnd); });
}

HRESULT STDMETHODCALLTYPE TTbrCustomAccObject::accHitTest(long xLeft, long yTop, VARIANT* pvarID)
{
    if (!Reset(pvarID))
        return E_POINTER;
    return Answer(HasOwner(), nullptr, [&] { return HitTest(POINT{xLeft, yTop}, pvarID); });
}

HRESULT STDMETHODCALLTYPE TTbrCustomAccObject::accDoDefaultAction(VARIANT varID)
{
    return Answer(HasOwner(), &varID, [&] { return DoDefaultAction(); });
}

HRESULT STDMETHODCALLTYPE TTbrCustomAccObject::put_accName(VARIANT varID, BSTR)
{
    return Answer(HasOwner(), &varID, [] { return S_FALSE; });
}

HRESULT STDMETHODCALLTYPE TTbrCustomAccObject::put_accValue(VARIANT varID, BSTR)
{
    return Answer(HasOwner(), &varID, [] { return S_FALSE; });
}

// ---- The view's object ---------------------------------------------------------------------

TTbrViewAccObject::TTbrViewAccObject(TTbrView* AView) : TTbrCustomAccObject(&GViewObjects), FView(AView)
{
}

LONG TTbrViewAccObject::LiveObjects()
{
    return InterlockedCompareExchange(&GViewObjects, 0, 0);
}

TTbrItemViewer* TTbrViewAccObject::ParentViewer() const
{
    TTbrView* parent = FView->ParentView();
    return parent && parent->OpenViewerView() == FView ? parent->OpenViewer() : nullptr;
}

HRESULT TTbrViewAccObject::ParentObject(IDispatch** Parent)
{
    if (TTbrItemViewer* opener = ParentViewer())
        return GiveObject(Parent, opener->GetAccObject());
    HWND wnd = WindowOf(FView);
    return wnd && WindowAccObject(wnd, Parent) ? S_OK : S_FALSE;
}

long TTbrViewAccObject::ChildCount()
{
    return static_cast<long>(AccessibleViewers(FView).size());
}

TTbrBaseAccObject* TTbrViewAccObject::ChildObject(LONG Id)
{
    std::vector<TTbrItemViewer*> viewers = AccessibleViewers(FView);
    return Id >= 1 && Id <= static_cast<LONG>(viewers.size()) ? viewers[Id - 1]->GetAccObject() : nullptr;
}

bool TTbrViewAccObject::Text(TAccText Kind, std::string& Value)
{
    switch (Kind) {
    case atName:
        if (TTbrItemViewer* opener = ParentViewer())
            Value = RemoveAccelMarks(opener->CaptionText());
        else if (FView->Window())
            Value = FView->Window()->Text();
        return true;
    case atKeyboardShortcut:
        if (!FView->MenuBar())
            return false;
        Value = AltKeyName();
        return true;
    default:
        return false;
    }
}

LONG TTbrViewAccObject::Role()
{
    return FView->IsPopup() ? ROLE_SYSTEM_MENUPOPUP : FView->MenuBar() ? ROLE_SYSTEM_MENUBAR : ROLE_SYSTEM_TOOLBAR;
}

bool TTbrViewAccObject::Location(RECT& Bounds)
{
    HWND wnd = WindowOf(FView);
    return wnd && GetWindowRect(wnd, &Bounds);
}

HRESULT TTbrViewAccObject::Navigate(long Direction, VARIANT* End)
{
    if (Direction != NAVDIR_FIRSTCHILD && Direction != NAVDIR_LASTCHILD)
        return S_FALSE;
    std::vector<TTbrItemViewer*> viewers = AccessibleViewers(FView);
    if (viewers.empty())
        return S_FALSE;
    return GiveObject(End, (Direction == NAVDIR_FIRSTCHILD ? viewers.front() : viewers.back())->GetAccObject());
}

HRESULT TTbrViewAccObject::HitTest(POINT Screen, VARIANT* Found)
{
    HWND wnd = WindowOf(FView);
    RECT r{};
    if (!wnd || !GetWindowRect(wnd, &r) || !PtInRect(&r, Screen))
        return S_FALSE;
    POINT client = Screen;
    ScreenToClient(wnd, &client);
    HWND child = ChildWindowFromPointEx(wnd, client, CWP_SKIPINVISIBLE);
    IDispatch* object = nullptr;
    if (child && child != wnd && WindowAccObject(child, &object)) {
        Found->vt = VT_DISPATCH;
        Found->pdispVal = object;
        return S_OK;
    }
    if (TTbrItemViewer* viewer = FView->ViewerAtPoint(client))
        return GiveObject(Found, viewer->GetAccObject());
    return GiveNumber(Found, CHILDID_SELF);
}

// ---- The viewer's object -------------------------------------------------------------------

TTbrItemViewerAccObject::TTbrItemViewerAccObject(TTbrItemViewer* AViewer) : TTbrCustomAccObject(&GViewerObjects), FViewer(AViewer)
{
}

LONG TTbrItemViewerAccObject::LiveObjects()
{
    return InterlockedCompareExchange(&GViewerObjects, 0, 0);
}

bool TTbrItemViewerAccObject::Usable() const
{
    TTbrView* view = FViewer->View();
    TWinControl* window = view->Window();
    HWND wnd = WindowOf(view);
    if (!wnd || (window->ComponentState() & csDesigning) || !IsWindowVisible(wnd))
        return false;
    HWND desktop = GetDesktopWindow();
    for (HWND w = wnd; w && w != desktop; w = GetAncestor(w, GA_PARENT))
        if (!IsWindowEnabled(w))
            return false;
    if (view->State() & vsModal)
        return true;
    HWND active = GetActiveWindow();
    return active && (active == wnd || IsChild(active, wnd));
}

bool TTbrItemViewerAccObject::Available() const
{
    TTbrCustomItem* item = FViewer->Item();
    return FViewer->IsAccessible() && item->Enabled() && item->Visible() && Usable();
}

TTbrView* TTbrItemViewerAccObject::OpenSubmenu() const
{
    TTbrView* view = FViewer->View();
    return view->OpenViewer() == FViewer ? view->OpenViewerView() : nullptr;
}

void TTbrItemViewerAccObject::Activate(bool Focus)
{
    if (!FViewer || !(Focus ? Available() : Usable()))
        return;
    TTbrView* view = FViewer->View();
    if (view->State() & vsModal) {
        if (Focus)
            view->CarryOutSelection();
    } else if (!view->OpenViewer() && !GetCapture()) {
        // The loop may free the viewer and with it this object's other reference.
        AddRef();
        try {
            view->EnterModalLoop(Focus ? AccLoopFocus : AccLoopNoFocus);
        } catch (...) {
            Release();
            throw;
        }
        Release();
    }
}

HRESULT TTbrItemViewerAccObject::ParentObject(IDispatch** Parent)
{
    return GiveObject(Parent, FViewer->View()->GetAccObject());
}

long TTbrItemViewerAccObject::ChildCount()
{
    return OpenSubmenu() ? 1 : 0;
}

TTbrBaseAccObject* TTbrItemViewerAccObject::ChildObject(LONG Id)
{
    TTbrView* submenu = OpenSubmenu();
    return Id == 1 && submenu ? submenu->GetAccObject() : nullptr;
}

bool TTbrItemViewerAccObject::Text(TAccText Kind, std::string& Value)
{
    switch (Kind) {
    case atName: {
        Value = RemoveAccelMarks(FViewer->CaptionText());
        // A menu line shows its shortcut itself; a button gets it into its name.
        std::string shortcut = FViewer->Item()->ShortCutText();
        if (FViewer->UsesToolbarLook() && !shortcut.empty())
            Value += "\t" + shortcut;
        return true;
    }
    case atValue:
        return FViewer->GetAccValue(Value);
    case atKeyboardShortcut: {
        // The whole character: a double-byte accelerator cut to its lead byte would not convert.
        std::string accel = AccelTextOf(FViewer->CaptionText());
        if (accel.empty())
            return false;
        if (accel.size() == 1)
            CharLowerBuffA(accel.data(), 1);
        Value = FViewer->View()->IsPopup() ? accel : AltKeyName() + "+" + accel;
        return true;
    }
    case atDefaultAction: {
        if (!Available())
            return false;
        TTbrView* view = FViewer->View();
        Value = OpenSubmenu()                                   ? "Close"
                : (FViewer->Item()->ItemStyle() & isHasSubmenu) ? "Open"
                : view->IsPopup() || view->MenuBar()            ? "Execute"
                                                                : "Press";
        return true;
    }
    }
    return false;
}

LONG TTbrItemViewerAccObject::Role()
{
    return FViewer->AccessibleRole();
}

LONG TTbrItemViewerAccObject::State()
{
    TTbrView* view = FViewer->View();
    TTbrCustomItem* item = FViewer->Item();
    LONG state = 0;
    if (view->Selected() == FViewer) {
        state |= STATE_SYSTEM_HOTTRACKED;
        if (view->State() & vsModal)
            state |= STATE_SYSTEM_FOCUSED;
        if (view->Capture())
            state |= STATE_SYSTEM_PRESSED;
    }
    if (item->ItemStyle() & isHasSubmenu)
        state |= STATE_SYSTEM_HASPOPUP;
    if (!FViewer->IsAccessible())
        state |= STATE_SYSTEM_INVISIBLE;
    else if (Usable())
        state |= STATE_SYSTEM_FOCUSABLE;
    if (!item->Enabled() || !item->Visible())
        state |= STATE_SYSTEM_UNAVAILABLE;
    if (item->Checked())
        state |= STATE_SYSTEM_CHECKED;
    return state;
}

bool TTbrItemViewerAccObject::HasFocus()
{
    TTbrView* view = FViewer->View();
    return (view->State() & vsModal) && view->Selected() == FViewer;
}

HRESULT TTbrItemViewerAccObject::Select(long Flags)
{
    if (Flags != SELFLAG_TAKEFOCUS)
        return E_INVALIDARG;
    if (!Usable() || !FViewer->IsAccessible())
        return E_FAIL;
    TTbrView* view = FViewer->View();
    view->SelectViewer(FViewer);
    view->BringSelectionIntoView();
    if (!(view->State() & vsModal) && !view->OpenViewer())
        FViewer->PostAccessibleActivation(false);
    return S_OK;
}

bool TTbrItemViewerAccObject::Location(RECT& Bounds)
{
    HWND wnd = WindowOf(FViewer->View());
    if (!wnd)
        return false;
    Bounds = FViewer->BoundsRect();
    MapWindowPoints(wnd, nullptr, reinterpret_cast<POINT*>(&Bounds), 2);
    return true;
}

HRESULT TTbrItemViewerAccObject::Navigate(long Direction, VARIANT* End)
{
    switch (Direction) {
    case NAVDIR_FIRSTCHILD:
    case NAVDIR_LASTCHILD: {
        TTbrView* submenu = OpenSubmenu();
        return submenu ? GiveObject(End, submenu->GetAccObject()) : S_FALSE;
    }
    case NAVDIR_UP:
    case NAVDIR_LEFT:
    case NAVDIR_PREVIOUS:
    case NAVDIR_DOWN:
    case NAVDIR_RIGHT:
    case NAVDIR_NEXT: {
        const bool forward = Direction == NAVDIR_DOWN || Direction == NAVDIR_RIGHT || Direction == NAVDIR_NEXT;
        std::vector<TTbrItemViewer*> viewers = AccessibleViewers(FViewer->View());
        auto it = std::find(viewers.begin(), viewers.end(), FViewer);
        // A viewer that is not accessible itself has no neighbours.
        if (it == viewers.end() || (forward ? it + 1 == viewers.end() : it == viewers.begin()))
            return S_FALSE;
        return GiveObject(End, (*(forward ? it + 1 : it - 1))->GetAccObject());
    }
    default:
        return S_FALSE;
    }
}

HRESULT TTbrItemViewerAccObject::HitTest(POINT Screen, VARIANT* Found)
{
    HWND wnd = WindowOf(FViewer->View());
    if (!wnd)
        return S_FALSE;
    ScreenToClient(wnd, &Screen);
    return PtInRect(&FViewer->BoundsRect(), Screen) ? GiveNumber(Found, CHILDID_SELF) : S_FALSE;
}

HRESULT TTbrItemViewerAccObject::DoDefaultAction()
{
    if (!Available())
        return E_FAIL;
    TTbrView* view = FViewer->View();
    if (OpenSubmenu()) {
        view->HideChildPopups();
        if ((view->State() & vsModal) && !view->IsPopup())
            view->EndModal();
    } else {
        view->SelectViewer(FViewer);
        view->BringSelectionIntoView();
        FViewer->PostAccessibleActivation(true);
    }
    return S_OK;
}
