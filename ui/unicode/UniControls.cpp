/*
 * Finds a control's wide text by trying a Unicode window, then the wide store, then the widened
 * ANSI text. The stores live in one list that exists between StartUniControls and StopUniControls;
 * outside that time reads still work without a store, while asking to make one fails the
 * assertion. The hint routines use the same stores and add the search up the parent chain.
 */
#include "ui/unicode/UniControls.h"

#include "support/UniSysUtils.h"

#include <cstdio>

namespace {

TComponentList* WideControlHelpers = nullptr;
// Listed for the wide controls; owns nothing.
TComponentList* WideControls = nullptr;
ATOM ControlAtom = 0;
ATOM ControlOfsAtom = 0;

} // namespace

TWideControlHelper* FindControlHelper(TControl* Control, bool Create)
{
    if (!WideControlHelpers) {
        Assert(!Create, "The Unicode library has not started: no wide store can be made");
        return nullptr;
    }
    if (auto* helper = static_cast<TWideControlHelper*>(FindWideComponentHelper(WideControlHelpers, Control)))
        return helper;
    return Create ? new TWideControlHelper(Control, WideControlHelpers) : nullptr;
}

std::wstring GetControlWideText(TControl* Control)
{
    auto* win = dynamic_cast<TWinControl*>(Control);
    // A control that is no TWinControl, or has no window yet, passes this test and goes on to the
    // store.
    if (!Win32PlatformIsUnicode || (win && win->HandleAllocated() && !IsWindowUnicode(win->Handle())))
        return UniAnsiToWide(Control->Text());
    if (win && win->HandleAllocated()) {
        HWND wnd = win->Handle();
        int length = GetWindowTextLengthW(wnd);
        // One more for the terminating null. The length may be an overestimate, so the text is cut
        // to the count really copied.
        std::wstring text(static_cast<size_t>(length) + 1, L'\0');
        text.resize(GetWindowTextW(wnd, text.data(), length + 1));
        return text;
    }
    // No window (or none of its own): the store, unless the ANSI text was changed behind it.
    if (TWideControlHelper* store = FindControlHelper(Control, false))
        return SyncedWideValue(store->Caption(), Control->Text());
    return UniAnsiToWide(Control->Text());
}

std::wstring GetControlWideHint(TControl* Control)
{
    if (Win32PlatformIsUnicode)
        if (TWideControlHelper* store = FindControlHelper(Control, false))
            return SyncedWideValue(store->Hint(), Control->Hint());
    return UniAnsiToWide(Control->Hint());
}

std::wstring GetNearestWideHint(TControl* Control)
{
    for (TControl* c = Control; c; c = c->Parent()) {
        std::wstring hint = GetControlWideHint(c);
        if (!hint.empty())
            return hint;
    }
    return std::wstring();
}

std::wstring GetLongHintPart(const std::wstring& Hint)
{
    // "Open|Opens a file" gives "Opens a file", "a|b|c" gives "b|c", and "Open|" gives an empty
    // text.
    size_t bar = Hint.find(L'|');
    return bar == std::wstring::npos ? Hint : Hint.substr(bar + 1);
}

void StartUniControls()
{
    WideControlHelpers = new TComponentList(true);
    WideControls = new TComponentList(false);
    try {
        ControlAtom = GlobalAddAtomA(ControlPropName);
        if (!ControlAtom)
            RaiseLastOSError();
        // Module and thread make the name distinct: module 0x400000 and thread 0x1A4 give
        // "ControlOfs00400000000001A4". At most 34 characters are needed, so 64 are enough.
        char name[64];
        std::snprintf(name, sizeof name, "ControlOfs%.8llX%.8lX",
                      static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(GetModuleHandleA(nullptr))),
                      static_cast<unsigned long>(GetCurrentThreadId()));
        ControlOfsAtom = GlobalAddAtomA(name);
        if (!ControlOfsAtom)
            RaiseLastOSError();
    } catch (...) {
        StopUniControls();
        throw;
    }
}

void StopUniControls()
{
    // Also runs after a start-up that failed halfway, so an atom still 0 is skipped. Global atoms
    // outlive the process unless they are deleted.
    if (ControlOfsAtom)
        GlobalDeleteAtom(ControlOfsAtom);
    if (ControlAtom)
        GlobalDeleteAtom(ControlAtom);
    ControlOfsAtom = ControlAtom = 0;
    delete WideControls;
    WideControls = nullptr;
    delete WideControlHelpers;
    WideControlHelpers = nullptr;
}
