// A stand-in "onig.dll" with only part of the library's names: onig_new, onig_search,
// onig_version and the Shift-JIS encoding are there; onig_end, onig_free, the region calls and
// the syntaxes are not. Whatever is called aborts the process, so a binding that accepted this
// library fails loudly.
#include <cstdlib>

extern "C" {
__declspec(dllexport) int onig_new(void*, const unsigned char*, const unsigned char*, unsigned,
                                   void*, void*, void*)
{
    std::abort();
}
__declspec(dllexport) int onig_search(void*, const unsigned char*, const unsigned char*,
                                      const unsigned char*, const unsigned char*, void*, unsigned)
{
    std::abort();
}
__declspec(dllexport) const char* onig_version()
{
    return "0.0.0";
}
__declspec(dllexport) char OnigEncodingSJIS[64];
}
