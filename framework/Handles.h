// Owners for the operating system's handles: each frees its handle when it goes out of scope,
// also when an exception passes, and can be moved but not copied.
#pragma once

#include <windows.h>
#include <imm.h>

#include <utility>

template <typename T, typename Traits>
class TUniqueHandle
{
public:
    TUniqueHandle() = default;
    explicit TUniqueHandle(T Value) : FValue(Value) {}
    TUniqueHandle(const TUniqueHandle&) = delete;
    TUniqueHandle& operator=(const TUniqueHandle&) = delete;
    TUniqueHandle(TUniqueHandle&& Other) noexcept : FValue(Other.Release()) {}
    TUniqueHandle& operator=(TUniqueHandle&& Other) noexcept
    {
        if (this != &Other)
            Reset(Other.Release());
        return *this;
    }
    ~TUniqueHandle() { Reset(); }

    T Get() const { return FValue; }
    explicit operator bool() const { return Traits::Valid(FValue); }
    // For the API calls that hand out a handle through a pointer; frees what was held.
    T* Put()
    {
        Reset();
        return &FValue;
    }
    T Release() { return std::exchange(FValue, Traits::Invalid()); }
    void Reset(T Value = Traits::Invalid())
    {
        T Old = std::exchange(FValue, Value);
        if (Traits::Valid(Old))
            Traits::Close(Old);
    }

private:
    T FValue = Traits::Invalid();
};

namespace HandleTraits
{
// Kernel objects: events, processes, threads, mappings. Files use INVALID_HANDLE_VALUE.
struct Kernel
{
    static HANDLE Invalid() { return nullptr; }
    static bool Valid(HANDLE H) { return H != nullptr && H != INVALID_HANDLE_VALUE; }
    static void Close(HANDLE H) { CloseHandle(H); }
};
struct File : Kernel
{
    static HANDLE Invalid() { return INVALID_HANDLE_VALUE; }
};
struct Gdi
{
    static HGDIOBJ Invalid() { return nullptr; }
    static bool Valid(HGDIOBJ H) { return H != nullptr; }
    static void Close(HGDIOBJ H) { DeleteObject(H); }
};
struct Key
{
    static HKEY Invalid() { return nullptr; }
    static bool Valid(HKEY H) { return H != nullptr; }
    static void Close(HKEY H) { RegCloseKey(H); }
};
struct Module
{
    static HMODULE Invalid() { return nullptr; }
    static bool Valid(HMODULE H) { return H != nullptr; }
    static void Close(HMODULE H) { FreeLibrary(H); }
};
} // namespace HandleTraits

using TKernelHandle = TUniqueHandle<HANDLE, HandleTraits::Kernel>;
using TFileHandle = TUniqueHandle<HANDLE, HandleTraits::File>;
using TGdiObject = TUniqueHandle<HGDIOBJ, HandleTraits::Gdi>;
using TKeyHandle = TUniqueHandle<HKEY, HandleTraits::Key>;
using TModuleHandle = TUniqueHandle<HMODULE, HandleTraits::Module>;

// A window's device context (the screen's for a null window), released with the window.
class TWindowDC
{
public:
    explicit TWindowDC(HWND Wnd = nullptr) : FWnd(Wnd), FDC(GetDC(Wnd)) {}
    TWindowDC(const TWindowDC&) = delete;
    TWindowDC& operator=(const TWindowDC&) = delete;
    ~TWindowDC()
    {
        if (FDC)
            ReleaseDC(FWnd, FDC);
    }
    HDC Get() const { return FDC; }
    explicit operator bool() const { return FDC != nullptr; }

private:
    HWND FWnd;
    HDC FDC;
};

// A window's input context, released with the window.
class TImeContext
{
public:
    explicit TImeContext(HWND Wnd) : FWnd(Wnd), FContext(ImmGetContext(Wnd)) {}
    TImeContext(const TImeContext&) = delete;
    TImeContext& operator=(const TImeContext&) = delete;
    ~TImeContext()
    {
        if (FContext)
            ImmReleaseContext(FWnd, FContext);
    }
    HIMC Get() const { return FContext; }
    explicit operator bool() const { return FContext != nullptr; }

private:
    HWND FWnd;
    HIMC FContext;
};

// Selects a GDI object into a device context and selects the previous one back.
class TSelectObject
{
public:
    TSelectObject(HDC DC, HGDIOBJ Object) : FDC(DC), FOld(SelectObject(DC, Object)) {}
    TSelectObject(const TSelectObject&) = delete;
    TSelectObject& operator=(const TSelectObject&) = delete;
    ~TSelectObject()
    {
        if (FOld && FOld != HGDI_ERROR)
            SelectObject(FDC, FOld);
    }

private:
    HDC FDC;
    HGDIOBJ FOld;
};

// Runs a clean-up when the scope ends, unless dismissed.
template <typename F>
class TScopeExit
{
public:
    explicit TScopeExit(F Fn) : FFn(std::move(Fn)) {}
    TScopeExit(const TScopeExit&) = delete;
    TScopeExit& operator=(const TScopeExit&) = delete;
    ~TScopeExit()
    {
        if (FActive)
            FFn();
    }
    void Dismiss() { FActive = false; }

private:
    F FFn;
    bool FActive = true;
};
