// A stand-in visual-styles library with only part of the names: IsAppThemed and IsThemeActive
// answer true, OpenThemeData and GetThemeColor are there; the drawing and measuring calls are
// not. Whatever else is called aborts the process, so a layer that took this library for a
// usable one fails loudly.
#include <windows.h>

#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void Refuse(const char* Name)
{
    std::fprintf(stderr, "uxthemepartial: %s called, yet this library lacks the drawing calls\n", Name);
    std::fflush(stderr);
    std::abort();
}

} // namespace

extern "C" {
__declspec(dllexport) BOOL WINAPI IsAppThemed()
{
    return TRUE;
}
__declspec(dllexport) BOOL WINAPI IsThemeActive()
{
    return TRUE;
}
__declspec(dllexport) HANDLE WINAPI OpenThemeData(HWND, LPCWSTR)
{
    Refuse("OpenThemeData");
}
__declspec(dllexport) HRESULT WINAPI GetThemeColor(HANDLE, int, int, int, COLORREF*)
{
    Refuse("GetThemeColor");
}
}
