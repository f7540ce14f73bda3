// An accessibility client in a process of its own, as a screen reader is: walks the client
// object of a window of another process and carries out one of its children.
//   accprobe WINDOW OUTPUT [NAME]
// WINDOW is the window's handle in decimal. OUTPUT gets one line per child of the window's
// client object, "role|state|name" (state in hex, name in code page 932), then with NAME
// "click|<HRESULT in hex>" for accDoDefaultAction on the first child of that name.
// Exit code 0 when the window's object was reached, 1 when not, 2 on a usage or write error.
#include "ToolSupport.h"

#include <windows.h>
#include <oleacc.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

VARIANT ProbeId(LONG N)
{
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = N;
    return v;
}

std::string Ansi(BSTR Text)
{
    if (!Text)
        return std::string();
    int length = static_cast<int>(SysStringLen(Text));
    int size = WideCharToMultiByte(932, 0, Text, length, nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(932, 0, Text, length, bytes.data(), size, nullptr, nullptr);
    return bytes;
}

std::string Hex(unsigned long Value)
{
    char text[16];
    snprintf(text, sizeof text, "%lx", Value);
    return text;
}

} // namespace

int main()
{
    std::vector<std::string> args = Arguments();
    if (args.size() < 2) {
        fprintf(stderr, "usage: accprobe WINDOW OUTPUT [NAME]\n");
        return 2;
    }
    HWND wnd = reinterpret_cast<HWND>(static_cast<uintptr_t>(_strtoui64(args[0].c_str(), nullptr, 10)));
    CoInitialize(nullptr);
    int result = 1;
    std::string out;
    IAccessible* view = nullptr;
    // By __uuidof: libuuid's IID_IAccessible may be another interface's value.
    if (SUCCEEDED(AccessibleObjectFromWindow(wnd, static_cast<DWORD>(OBJID_CLIENT), __uuidof(IAccessible),
                                             reinterpret_cast<void**>(&view))) &&
        view) {
        result = 0;
        long count = 0;
        view->get_accChildCount(&count);
        IAccessible* target = nullptr;
        for (long i = 1; i <= count; ++i) {
            IDispatch* dispatch = nullptr;
            IAccessible* child = nullptr;
            if (view->get_accChild(ProbeId(i), &dispatch) != S_OK || !dispatch) {
                out += "child " + std::to_string(i) + " missing\r\n";
                continue;
            }
            dispatch->QueryInterface(__uuidof(IAccessible), reinterpret_cast<void**>(&child));
            dispatch->Release();
            if (!child)
                continue;
            VARIANT role, state;
            VariantInit(&role);
            VariantInit(&state);
            BSTR name = nullptr;
            child->get_accRole(ProbeId(CHILDID_SELF), &role);
            child->get_accState(ProbeId(CHILDID_SELF), &state);
            child->get_accName(ProbeId(CHILDID_SELF), &name);
            std::string text = Ansi(name);
            SysFreeString(name);
            out += std::to_string(role.vt == VT_I4 ? role.lVal : -1) + "|" +
                   Hex(state.vt == VT_I4 ? static_cast<unsigned long>(state.lVal) : 0xFFFFFFFFul) + "|" + text +
                   "\r\n";
            VariantClear(&role);
            VariantClear(&state);
            if (!target && args.size() > 2 && text == args[2]) {
                target = child;
                target->AddRef();
            }
            child->Release();
        }
        if (args.size() > 2) {
            HRESULT hr = target ? target->accDoDefaultAction(ProbeId(CHILDID_SELF)) : E_INVALIDARG;
            out += "click|" + Hex(static_cast<unsigned long>(hr)) + "\r\n";
        }
        if (target)
            target->Release();
        view->Release();
    }
    CoUninitialize();
    return WriteAll(args[1], out) ? result : 2;
}
