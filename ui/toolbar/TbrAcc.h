// Accessibility of the toolbar library's views: the events screen readers follow, and the
// IAccessible objects of views (toolbars, menu bars, popup menus) and of their viewers.
//
// A view or viewer makes its object on the first request (GetAccObject) and keeps one
// reference; when it is destroyed it clears the object's owner and releases it, and the object
// answers E_FAIL from then on, however long a client holds it. Every object is in one list
// (newest first, under a critical section, since COM may release objects from other
// contexts), so that the library's stop can disconnect those that clients still hold.
#pragma once

#include "ui/toolbar/TbrItem.h"

#include <windows.h>
#include <oleacc.h>

#include <string>

// NotifyWinEvent of user32, bound on first use; nothing on a system without it.
void AccNotifyWinEvent(DWORD Event, HWND Wnd, LONG ObjectId, LONG ChildId);

// Loads "oleacc.dll" once (no file-error box) and binds LresultFromObject and
// AccessibleObjectFromWindow; true when both exist. No object is made without them.
bool InitAccessibility();
// The accessible object oleacc gives a window (OBJID_WINDOW, as IDispatch), with a reference
// for the caller; false (and nullptr) when that fails or oleacc is not bound.
bool WindowAccObject(HWND Wnd, IDispatch** Object);
// The keyboard's name of the Alt key; "Alt" when the system gives none.
std::string AltKeyName();

// The common part of the objects: COM identity and reference count, the list, and every
// IAccessible operation's frame: the out-parameters set on every path, E_FAIL once the owner
// is gone, E_INVALIDARG for an id other than CHILDID_SELF where one is passed, strings as BSTRs
// from code page 932, and no exception through COM. What a view or a viewer answers is in the
// hooks below, called only within that frame.
class TTbrCustomAccObject : public TTbrBaseAccObject
{
public:
    TTbrCustomAccObject(const TTbrCustomAccObject&) = delete;
    TTbrCustomAccObject& operator=(const TTbrCustomAccObject&) = delete;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppvObject) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** ppdispParent) override;
    HRESULT STDMETHODCALLTYPE get_accChildCount(long* pcountChildren) override;
    HRESULT STDMETHODCALLTYPE get_accChild(VARIANT varChildID, IDispatch** ppdispChild) override;
    HRESULT STDMETHODCALLTYPE get_accName(VARIANT varID, BSTR* pszName) override;
    HRESULT STDMETHODCALLTYPE get_accValue(VARIANT varID, BSTR* pszValue) override;
    HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT varID, BSTR* description) override;
    HRESULT STDMETHODCALLTYPE get_accRole(VARIANT varID, VARIANT* pvarRole) override;
    HRESULT STDMETHODCALLTYPE get_accState(VARIANT varID, VARIANT* pvarState) override;
    HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT varID, BSTR* pszHelp) override;
    HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* pszHelpFile, VARIANT varID, long* pidTopic) override;
    HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT varID, BSTR* pszKeyboardShortcut) override;
    HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* pvarID) override;
    HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* pvarID) override;
    HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT varID, BSTR* pszDefaultAction) override;
    HRESULT STDMETHODCALLTYPE accSelect(long flagsSelect, VARIANT varID) override;
    HRESULT STDMETHODCALLTYPE accLocation(long* pxLeft, long* pyTop, long* pcxWidth, long* pcyHeight,
                                          VARIANT varID) override;
    HRESULT STDMETHODCALLTYPE accNavigate(long navDir, VARIANT varStart, VARIANT* pvarEnd) override;
    HRESULT STDMETHODCALLTYPE accHitTest(long xLeft, long yTop, VARIANT* pvarID) override;
    HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT varID) override;
    HRESULT STDMETHODCALLTYPE put_accName(VARIANT varID, BSTR pszName) override;
    HRESULT STDMETHODCALLTYPE put_accValue(VARIANT varID, BSTR pszValue) override;

    // Disconnects every listed object from its clients (the library's stop).
    static void DisconnectAll();

protected:
    // Starts with one reference: its owner's. LiveCounter counts the objects of the class.
    explicit TTbrCustomAccObject(LONG* LiveCounter);
    ~TTbrCustomAccObject() override;

    enum TAccText { atName, atValue, atKeyboardShortcut, atDefaultAction };

    // The view or viewer still lives.
    virtual bool HasOwner() const = 0;
    // S_OK with an object (a reference for the caller), S_FALSE without one.
    virtual HRESULT ParentObject(IDispatch** Parent) = 0;
    virtual long ChildCount() = 0;
    // The object of child Id (1 and up), or nullptr for an id out of range.
    virtual TTbrBaseAccObject* ChildObject(LONG Id) = 0;
    // False: none (S_FALSE).
    virtual bool Text(TAccText Kind, std::string& Value) = 0;
    virtual LONG Role() = 0;
    virtual LONG State() = 0;
    virtual bool HasFocus() = 0;
    virtual HRESULT Select(long Flags) = 0;
    // The rectangle on the screen; false when the window has none.
    virtual bool Location(RECT& Bounds) = 0;
    virtual HRESULT Navigate(long Direction, VARIANT* End) = 0;
    virtual HRESULT HitTest(POINT Screen, VARIANT* Found) = 0;
    virtual HRESULT DoDefaultAction() = 0;

private:
    HRESULT TextAnswer(const VARIANT& Id, BSTR* Out, TAccText Kind);

    LONG FRefCount = 1;
    LONG* FLiveCounter;
    TTbrCustomAccObject* FPrev = nullptr;
    TTbrCustomAccObject* FNext = nullptr;
};

// The object of a view: its children are the view's accessible viewers.
class TTbrViewAccObject : public TTbrCustomAccObject
{
public:
    explicit TTbrViewAccObject(TTbrView* AView);
    void ClearOwner() override { FView = nullptr; }
    TTbrView* View() const { return FView; }
    // Objects of this class alive in the process.
    static LONG LiveObjects();

protected:
    bool HasOwner() const override { return FView != nullptr; }
    HRESULT ParentObject(IDispatch** Parent) override;
    long ChildCount() override;
    TTbrBaseAccObject* ChildObject(LONG Id) override;
    bool Text(TAccText Kind, std::string& Value) override;
    LONG Role() override;
    LONG State() override { return 0; }
    bool HasFocus() override { return false; }
    HRESULT Select(long Flags) override { return DISP_E_MEMBERNOTFOUND; }
    bool Location(RECT& Bounds) override;
    HRESULT Navigate(long Direction, VARIANT* End) override;
    HRESULT HitTest(POINT Screen, VARIANT* Found) override;
    HRESULT DoDefaultAction() override { return S_FALSE; }

private:
    // The parent view's viewer whose submenu this view is; nullptr when none.
    TTbrItemViewer* ParentViewer() const;
    TTbrView* FView;
};

// The object of a viewer.
class TTbrItemViewerAccObject : public TTbrCustomAccObject
{
public:
    explicit TTbrItemViewerAccObject(TTbrItemViewer* AViewer);
    void ClearOwner() override { FViewer = nullptr; }
    TTbrItemViewer* Viewer() const { return FViewer; }
    static LONG LiveObjects();

    // The queued activation (TTbrItemViewer::PostAccessibleActivation): with Focus an
    // available viewer is carried out in the running menu loop, or the view enters its
    // keyboard loop executing it; without, a usable viewer's view enters the loop with it
    // selected. Nothing when a popup is open or the mouse is captured.
    void Activate(bool Focus);

protected:
    bool HasOwner() const override { return FViewer != nullptr; }
    HRESULT ParentObject(IDispatch** Parent) override;
    long ChildCount() override;
    TTbrBaseAccObject* ChildObject(LONG Id) override;
    bool Text(TAccText Kind, std::string& Value) override;
    LONG Role() override;
    LONG State() override;
    bool HasFocus() override;
    HRESULT Select(long Flags) override;
    bool Location(RECT& Bounds) override;
    HRESULT Navigate(long Direction, VARIANT* End) override;
    HRESULT HitTest(POINT Screen, VARIANT* Found) override;
    HRESULT DoDefaultAction() override;

private:
    // The view's window can take input: not designing, visible, enabled up to the top, and
    // in the menu loop or the active window (or inside it).
    bool Usable() const;
    // Usable, and the viewer is accessible with its item enabled and visible.
    bool Available() const;
    // The viewer's open submenu's view, or nullptr.
    TTbrView* OpenSubmenu() const;
    TTbrItemViewer* FViewer;
};

// The unit's start-up and exit, run by the library's (ToolbarStartup). The start adds
// CoInitialize to the application's initialization steps (in a program, not in a DLL); the
// exit disconnects every object still listed and undoes a CoInitialize that succeeded.
void StartTbrAcc();
void StopTbrAcc();
