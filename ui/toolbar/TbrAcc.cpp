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

// Runs an answer; an exception leaves as an error code, never through COM.
template <class F> HRESULT Guarded(F Body)
{
    try {
        return Body();
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return E_FAIL;
    }
}

// The child-id check: E_FAIL without an owner, E_INVALIDARG for anything but CHILDID_SELF.
HRESULT CheckChild(bool HasOwner, const VARIANT& Child)
{
    if (!HasOwner)
        return E_FAIL;
    return Child.vt == VT_I4 && Child.lVal == CHILDID_SELF ? S_OK : E_INVALIDARG;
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

HRESULT GiveLocation(const RECT& R, long* Left, long* Top, long* Width, long* Height)
{
    *Left = R.left;
    *Top = R.top;
    *Width = R.right - R.left;
    *Height = R.bottom - R.top;
    return S_OK;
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

TTbrCustomAccObject::TTbrCustomAccObject()
{
    TListGuard guard;
    FNext = GFirstObject;
    if (FNext)
        FNext->FPrev = this;
    GFirstObject = this;
}

TTbrCustomAccObject::~TTbrCustomAccObject()
{
    TListGuard guard;
    if (FPrev)
        FPrev->FNext = FNext;
    else
        GFirstObject = FNext;
    if (FNext)
        FNext->FPrev = FPrev;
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

// ---- The view's object ---------------------------------------------------------------------

TTbrViewAccObject::TTbrViewAccObject(TTbrView* AView) : FView(AView)
{
    InterlockedIncrement(&GViewObjects);
}

TTbrViewAccObject::~TTbrViewAccObject()
{
    InterlockedDecrement(&GViewObjects);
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

HRESULT STDMETHODCALLTYPE TTbrViewAccObject::get_accParent(IDispatch** ppdispParent)
{
    if (!Reset(ppdispParent))
        return E_POINTER;
    return Guarded([&] {
        if (!FView)
            return E_FAIL;
        if (TTbrItemViewer* opener = ParentViewer())
            return GiveObject(ppdispParent, opener->GetAccObject());
        HWND wnd = WindowOf(FView);
        return wnd && WindowAccObject(wnd, ppdispParent) ? S_OK : S_FALSE;
    });
}

HRESULT STDMETHODCALLTYPE TTbrViewAccObject::get_accChildCount(long* pcountChildren)
{
    if (!Reset(pcountChildren))
        return E_POINTER;
    return Guarded([&] {
        if (!FView)
            return E_FAIL;
        *pcountChildren = static_cast<long>(AccessibleViewers(FView).size());
        return S_OK;
    });
}

HRESULT STDMETHODCALLTYPE TTbrViewAccObject::get_accChild(VARIANT varChildID, IDispatch** ppdispChild)
{
    if (!Reset(ppdispChild))
        return E_POINTER;
    return Guarded([&] {
        if (!FView)
            return E_FAIL;
        if (varChildID.vt != VT_I4)
            return E_INVALIDARG;
        const LONG id = varChildID.lVal;
        if (id == CHILDID_SELF)
            return GiveObject(ppdispChild, this);
        std::vector<TTbrItemViewer*> viewers = AccessibleViewers(FView);
        if (id < 1 || id > static_cast<LONG>(viewers.size()))
            return E_INVALIDARG;
        return GiveObject(ppdispChild, viewers[id - 1]->GetAccObject());
    });
}

HRESULT STDMETHODCALLTYPE TTbrViewAccObject::get_accName(VARIANT varID, BSTR* pszName)
{
    if (!Reset(pszName))
        return E_POINTER;
    return Guarded([&] {
        HRESULT hr = CheckChild(FView, varID);
        if (hr != S_OK)
            return hr;
        if (TTbrItemViewer* opener = ParentViewer())
            return GiveText(pszName, RemoveAccelMarks(opener->CaptionText()));
        return GiveText(pszName, FView->Window() ? FView->Window()->Text() : std::string());
    });
}

HRESULT STDMETHODCALLTYPE TTbrViewAccObject::get_accRole(VARIANT varID, VARIANT* pvarRole)
{
    if (!Reset(pvarRole))
        return E_POINTER;
    HRESULT hr = CheckChild(FView, varID);
    if (hr != S_OK)
        return hr;
    return GiveNumber(pvarRole, FView->IsPopup()   ? ROLE_SYSTEM_MENUPOPUP
                                : FView->MenuBar() ? ROLE_SYSTEM_MENUBAR
                                                   : ROLE_SYSTEM_TOOLBAR);
}

HRESULT STDMETHODCALLTYPE TTbrViewAccObject::get_accState(VARIANT varID, VARIANT* pvarState)
{
    if (!Reset(pvarState))
        return E_POINTER;
    HRESULT hr = CheckChild(FView, varID);
    return hr != S_OK ? hr : GiveNumber(pvarState, 0);
}

HRESULT STDMETHODCALLTYPE TTbrViewAccObject::get_accKeyboardShortcut(VARIANT varID, BSTR* pszKeyboardShortcut)
{
    if (!Reset(pszKeyboardShortcut))
        return E_POINTER;
    return Guarded([&] {
        HRESULT hr = CheckChild(FView, varID);
        if (hr != S_OK)
            return hr;
        return FView->MenuBar() ? GiveText(pszKeyboardShortcut, AltKeyName()) : S_FALSE;
    });
}

HRESULT STDMETHODCALLTYPE TTbrViewAccObject::accLocation(long* pxLeft, long* pyTop, long* pcxWidth, long* pcyHeight,
                                                         VARIANT varID)
{
    if (!Reset(pxLeft) | !Reset(pyTop) | !Reset(pcxWidth) | !Reset(pcyHeight))
        return E_POINTER;
    HRESULT hr = CheckChild(FView, varID);
    if (hr != S_OK)
        return hr;
    RECT r{};
    HWND wnd = WindowOf(FView);
    if (!wnd || !GetWindowRect(wnd, &r))
        return E_FAIL;
    return GiveLocation(r, pxLeft, pyTop, pcxWidth, pcyHeight);
}

HRESULT STDMETHODCALLTYPE TTbrViewAccObject::accNavigate(long navDir, VARIANT varStart, VARIANT* pvarEnd)
{
    if (!Reset(pvarEnd))
        return E_POINTER;
    return Guarded([&] {
        HRESULT hr = CheckChild(FView, varStart);
        if (hr != S_OK)
            return hr;
        if (navDir != NAVDIR_FIRSTCHILD && navDir != NAVDIR_LASTCHILD)
            return S_FALSE;
        std::vector<TTbrItemViewer*> viewers = AccessibleViewers(FView);
        if (viewers.empty())
            return S_FALSE;
        return GiveObject(pvarEnd, (navDir == NAVDIR_FIRSTCHILD ? viewers.front() : viewers.back())->GetAccObject());
    });
}

HRESULT STDMETHODCALLTYPE TTbrViewAccObject::accHitTest(long xLeft, long yTop, VARIANT* pvarID)
{
    if (!Reset(pvarID))
        return E_POINTER;
    return Guarded([&] {
        if (!FView)
            return E_FAIL;
        HWND wnd = WindowOf(FView);
        RECT r{};
        POINT p{xLeft, yTop};
        if (!wnd || !GetWindowRect(wnd, &r) || !PtInRect(&r, p))
            return S_FALSE;
        POINT client = p;
        ScreenToClient(wnd, &client);
        HWND child = ChildWindowFromPointEx(wnd, client, CWP_SKIPINVISIBLE);
        IDispatch* object = nullptr;
        if (child && child != wnd && WindowAccObject(child, &object)) {
            pvarID->vt = VT_DISPATCH;
            pvarID->pdispVal = object;
            return S_OK;
        }
        if (TTbrItemViewer* viewer = FView->ViewerAtPoint(client))
            return GiveObject(pvarID, viewer->GetAccObject());
        return GiveNumber(pvarID, CHILDID_SELF);
    });
}

HRESULT STDMETHODCALLTYPE TTbrViewAccObject::accSelect(long, VARIANT)
{
    return FView ? DISP_E_MEMBERNOTFOUND : E_FAIL;
}

// What a view does not have: S_FALSE with empty results.

HRESULT STDMETHODCALLTYPE TTbrViewAccObject::get_accValue(VARIANT varID, BSTR* pszValue)
{
    if (!Reset(pszValue))
        return E_POINTER;
    HRESULT hr = CheckChild(FView, varID);
    return hr != S_OK ? hr : S_FALSE;
}

HRESULT STDMETHODCALLTYPE TTbrViewAccObject::get_accDescription(VARIANT varID, BSTR* description)
{
    return get_accValue(varID, description);
}

HRESULT STDMETHODCALLTYPE TTbrViewAccObject::get_accHelp(VARIANT varID, BSTR* pszHelp)
{
    return get_accValue(varID, pszHelp);
}

HRESULT STDMETHODCALLTYPE TTbrViewAccObject::get_accDefaultAction(VARIANT varID, BSTR* pszDefaultAction)
{
    return get_accValue(varID, pszDefaultAction);
}

HRESULT STDMETHODCALLTYPE TTbrViewAccObject::get_accHelpTopic(BSTR* pszHelpFile, VARIANT varID, long* pidTopic)
{
    if (!Reset(pszHelpFile) | !Reset(pidTopic))
        return E_POINTER;
    HRESULT hr = CheckChild(FView, varID);
    return hr != S_OK ? hr : S_FALSE;
}

HRESULT STDMETHODCALLTYPE TTbrViewAccObject::get_accFocus(VARIANT* pvarID)
{
    if (!Reset(pvarID))
        return E_POINTER;
    return FView ? S_FALSE : E_FAIL;
}

HRESULT STDMETHODCALLTYPE TTbrViewAccObject::get_accSelection(VARIANT* pvarID)
{
    return get_accFocus(pvarID);
}

HRESULT STDMETHODCALLTYPE TTbrViewAccObject::accDoDefaultAction(VARIANT varID)
{
    HRESULT hr = CheckChild(FView, varID);
    return hr != S_OK ? hr : S_FALSE;
}

HRESULT STDMETHODCALLTYPE TTbrViewAccObject::put_accName(VARIANT varID, BSTR)
{
    return accDoDefaultAction(varID);
}

HRESULT STDMETHODCALLTYPE TTbrViewAccObject::put_accValue(VARIANT varID, BSTR)
{
    return accDoDefaultAction(varID);
}

// ---- The viewer's object -------------------------------------------------------------------

TTbrItemViewerAccObject::TTbrItemViewerAccObject(TTbrItemViewer* AViewer) : FViewer(AViewer)
{
    InterlockedIncrement(&GViewerObjects);
}

TTbrItemViewerAccObject::~TTbrItemViewerAccObject()
{
    InterlockedDecrement(&GViewerObjects);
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

HRESULT STDMETHODCALLTYPE TTbrItemViewerAccObject::get_accParent(IDispatch** ppdispParent)
{
    if (!Reset(ppdispParent))
        return E_POINTER;
    return Guarded([&] { return FViewer ? GiveObject(ppdispParent, FViewer->View()->GetAccObject()) : E_FAIL; });
}

HRESULT STDMETHODCALLTYPE TTbrItemViewerAccObject::get_accChildCount(long* pcountChildren)
{
    if (!Reset(pcountChildren))
        return E_POINTER;
    if (!FViewer)
        return E_FAIL;
    TTbrView* view = FViewer->View();
    *pcountChildren = view->OpenViewer() == FViewer && view->OpenViewerView() ? 1 : 0;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE TTbrItemViewerAccObject::get_accChild(VARIANT varChildID, IDispatch** ppdispChild)
{
    if (!Reset(ppdispChild))
        return E_POINTER;
    return Guarded([&] {
        if (!FViewer)
            return E_FAIL;
        if (varChildID.vt != VT_I4)
            return E_INVALIDARG;
        if (varChildID.lVal == CHILDID_SELF)
            return GiveObject(ppdispChild, this);
        TTbrView* view = FViewer->View();
        if (varChildID.lVal == 1 && view->OpenViewer() == FViewer && view->OpenViewerView())
            return GiveObject(ppdispChild, view->OpenViewerView()->GetAccObject());
        return E_INVALIDARG;
    });
}

HRESULT STDMETHODCALLTYPE TTbrItemViewerAccObject::get_accName(VARIANT varID, BSTR* pszName)
{
    if (!Reset(pszName))
        return E_POINTER;
    return Guarded([&] {
        HRESULT hr = CheckChild(FViewer, varID);
        if (hr != S_OK)
            return hr;
        std::string name = RemoveAccelMarks(FViewer->CaptionText());
        // A menu line shows its shortcut itself; a button gets it into its name.
        std::string shortcut = FViewer->Item()->ShortCutText();
        if (FViewer->UsesToolbarLook() && !shortcut.empty())
            name += "\t" + shortcut;
        return GiveText(pszName, name);
    });
}

HRESULT STDMETHODCALLTYPE TTbrItemViewerAccObject::get_accValue(VARIANT varID, BSTR* pszValue)
{
    if (!Reset(pszValue))
        return E_POINTER;
    return Guarded([&] {
        HRESULT hr = CheckChild(FViewer, varID);
        if (hr != S_OK)
            return hr;
        std::string value;
        return FViewer->GetAccValue(value) ? GiveText(pszValue, value) : S_FALSE;
    });
}

HRESULT STDMETHODCALLTYPE TTbrItemViewerAccObject::get_accRole(VARIANT varID, VARIANT* pvarRole)
{
    if (!Reset(pvarRole))
        return E_POINTER;
    return Guarded([&] {
        HRESULT hr = CheckChild(FViewer, varID);
        return hr != S_OK ? hr : GiveNumber(pvarRole, FViewer->AccessibleRole());
    });
}

HRESULT STDMETHODCALLTYPE TTbrItemViewerAccObject::get_accState(VARIANT varID, VARIANT* pvarState)
{
    if (!Reset(pvarState))
        return E_POINTER;
    return Guarded([&] {
        HRESULT hr = CheckChild(FViewer, varID);
        if (hr != S_OK)
            return hr;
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
        return GiveNumber(pvarState, state);
    });
}

HRESULT STDMETHODCALLTYPE TTbrItemViewerAccObject::get_accKeyboardShortcut(VARIANT varID, BSTR* pszKeyboardShortcut)
{
    if (!Reset(pszKeyboardShortcut))
        return E_POINTER;
    return Guarded([&] {
        HRESULT hr = CheckChild(FViewer, varID);
        if (hr != S_OK)
            return hr;
        char accel = AccelCharOf(FViewer->CaptionText());
        if (!accel)
            return S_FALSE;
        CharLowerBuffA(&accel, 1);
        std::string key(1, accel);
        return GiveText(pszKeyboardShortcut, FViewer->View()->IsPopup() ? key : AltKeyName() + "+" + key);
    });
}

HRESULT STDMETHODCALLTYPE TTbrItemViewerAccObject::get_accFocus(VARIANT* pvarID)
{
    if (!Reset(pvarID))
        return E_POINTER;
    if (!FViewer)
        return E_FAIL;
    TTbrView* view = FViewer->View();
    return (view->State() & vsModal) && view->Selected() == FViewer ? GiveNumber(pvarID, CHILDID_SELF) : S_FALSE;
}

HRESULT STDMETHODCALLTYPE TTbrItemViewerAccObject::get_accSelection(VARIANT* pvarID)
{
    if (!Reset(pvarID))
        return E_POINTER;
    return FViewer ? S_FALSE : E_FAIL;
}

HRESULT STDMETHODCALLTYPE TTbrItemViewerAccObject::get_accDefaultAction(VARIANT varID, BSTR* pszDefaultAction)
{
    if (!Reset(pszDefaultAction))
        return E_POINTER;
    return Guarded([&] {
        HRESULT hr = CheckChild(FViewer, varID);
        if (hr != S_OK)
            return hr;
        if (!Available())
            return S_FALSE;
        TTbrView* view = FViewer->View();
        const char* action = view->OpenViewer() == FViewer                  ? "Close"
                             : (FViewer->Item()->ItemStyle() & isHasSubmenu) ? "Open"
                             : view->IsPopup() || view->MenuBar()            ? "Execute"
                                                                             : "Press";
        return GiveText(pszDefaultAction, action);
    });
}

HRESULT STDMETHODCALLTYPE TTbrItemViewerAccObject::accSelect(long flagsSelect, VARIANT varID)
{
    return Guarded([&] {
        HRESULT hr = CheckChild(FViewer, varID);
        if (hr != S_OK)
            return hr;
        if (flagsSelect != SELFLAG_TAKEFOCUS)
            return E_INVALIDARG;
        if (!Usable() || !FViewer->IsAccessible())
            return E_FAIL;
        TTbrView* view = FViewer->View();
        view->SelectViewer(FViewer);
        view->BringSelectionIntoView();
        if (!(view->State() & vsModal) && !view->OpenViewer())
            FViewer->PostAccessibleActivation(false);
        return S_OK;
    });
}

HRESULT STDMETHODCALLTYPE TTbrItemViewerAccObject::accLocation(long* pxLeft, long* pyTop, long* pcxWidth,
                                                               long* pcyHeight, VARIANT varID)
{
    if (!Reset(pxLeft) | !Reset(pyTop) | !Reset(pcxWidth) | !Reset(pcyHeight))
        return E_POINTER;
    HRESULT hr = CheckChild(FViewer, varID);
    if (hr != S_OK)
        return hr;
    HWND wnd = WindowOf(FViewer->View());
    if (!wnd)
        return E_FAIL;
    RECT r = FViewer->BoundsRect();
    MapWindowPoints(wnd, nullptr, reinterpret_cast<POINT*>(&r), 2);
    return GiveLocation(r, pxLeft, pyTop, pcxWidth, pcyHeight);
}

HRESULT STDMETHODCALLTYPE TTbrItemViewerAccObject::accNavigate(long navDir, VARIANT varStart, VARIANT* pvarEnd)
{
    if (!Reset(pvarEnd))
        return E_POINTER;
    return Guarded([&] {
        HRESULT hr = CheckChild(FViewer, varStart);
        if (hr != S_OK)
            return hr;
        TTbrView* view = FViewer->View();
        switch (navDir) {
        case NAVDIR_FIRSTCHILD:
        case NAVDIR_LASTCHILD:
            if (view->OpenViewer() == FViewer && view->OpenViewerView())
                return GiveObject(pvarEnd, view->OpenViewerView()->GetAccObject());
            return S_FALSE;
        case NAVDIR_UP:
        case NAVDIR_LEFT:
        case NAVDIR_PREVIOUS:
        case NAVDIR_DOWN:
        case NAVDIR_RIGHT:
        case NAVDIR_NEXT: {
            const bool forward = navDir == NAVDIR_DOWN || navDir == NAVDIR_RIGHT || navDir == NAVDIR_NEXT;
            std::vector<TTbrItemViewer*> viewers = AccessibleViewers(view);
            int i = 0;
            while (i < static_cast<int>(viewers.size()) && viewers[i] != FViewer)
                ++i;
            // A viewer that is not accessible itself has no neighbours.
            if (i == static_cast<int>(viewers.size()))
                return S_FALSE;
            i += forward ? 1 : -1;
            if (i < 0 || i >= static_cast<int>(viewers.size()))
                return S_FALSE;
            return GiveObject(pvarEnd, viewers[i]->GetAccObject());
        }
        default:
            return S_FALSE;
        }
    });
}

HRESULT STDMETHODCALLTYPE TTbrItemViewerAccObject::accHitTest(long xLeft, long yTop, VARIANT* pvarID)
{
    if (!Reset(pvarID))
        return E_POINTER;
    if (!FViewer)
        return E_FAIL;
    HWND wnd = WindowOf(FViewer->View());
    if (!wnd)
        return S_FALSE;
    POINT p{xLeft, yTop};
    ScreenToClient(wnd, &p);
    return PtInRect(&FViewer->BoundsRect(), p) ? GiveNumber(pvarID, CHILDID_SELF) : S_FALSE;
}

HRESULT STDMETHODCALLTYPE TTbrItemViewerAccObject::accDoDefaultAction(VARIANT varID)
{
    return Guarded([&] {
        HRESULT hr = CheckChild(FViewer, varID);
        if (hr != S_OK)
            return hr;
        if (!Available())
            return E_FAIL;
        TTbrView* view = FViewer->View();
        if (view->OpenViewer() == FViewer) {
            view->HideChildPopups();
            if ((view->State() & vsModal) && !view->IsPopup())
                view->EndModal();
        } else {
            view->SelectViewer(FViewer);
            view->BringSelectionIntoView();
            FViewer->PostAccessibleActivation(true);
        }
        return S_OK;
    });
}

// What a viewer does not have: S_FALSE.

HRESULT STDMETHODCALLTYPE TTbrItemViewerAccObject::get_accDescription(VARIANT varID, BSTR* description)
{
    if (!Reset(description))
        return E_POINTER;
    HRESULT hr = CheckChild(FViewer, varID);
    return hr != S_OK ? hr : S_FALSE;
}

HRESULT STDMETHODCALLTYPE TTbrItemViewerAccObject::get_accHelp(VARIANT varID, BSTR* pszHelp)
{
    return get_accDescription(varID, pszHelp);
}

HRESULT STDMETHODCALLTYPE TTbrItemViewerAccObject::get_accHelpTopic(BSTR* pszHelpFile, VARIANT varID, long* pidTopic)
{
    if (!Reset(pszHelpFile) | !Reset(pidTopic))
        return E_POINTER;
    HRESULT hr = CheckChild(FViewer, varID);
    return hr != S_OK ? hr : S_FALSE;
}

HRESULT STDMETHODCALLTYPE TTbrItemViewerAccObject::put_accName(VARIANT varID, BSTR)
{
    HRESULT hr = CheckChild(FViewer, varID);
    return hr != S_OK ? hr : S_FALSE;
}

HRESULT STDMETHODCALLTYPE TTbrItemViewerAccObject::put_accValue(VARIANT varID, BSTR pszValue)
{
    return put_accName(varID, pszValue);
}
